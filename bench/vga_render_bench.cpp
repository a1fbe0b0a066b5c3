// Rendering one frame, which the front-end does for every traced frame.
#include <benchmark/benchmark.h>

#include "pc/vga/vga.h"

namespace {

void fill_screen(pc::Vga& vga) {
  for (uint32_t a = 0; a < 0x10000; ++a) vga.write(uint16_t(a), uint8_t(a * 7));
}

void BM_vga_render_mode13h(benchmark::State& state) {
  pc::Clock clock;
  pc::Vga vga(clock);
  vga.bios_set_mode(0x13);
  fill_screen(vga);
  pc::FrameImage image;
  for (auto _ : state) {
    vga.render(image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_vga_render_mode13h);

void BM_vga_render_unchained_320x400(benchmark::State& state) {
  pc::Clock clock;
  pc::Vga vga(clock);
  vga.bios_set_mode(0x13);
  vga.seq[0x04] = 0x06;
  vga.crtc[0x09] = 0x40;
  vga.crtc[0x14] = 0x00;
  vga.crtc[0x17] = 0xE3;
  fill_screen(vga);
  pc::FrameImage image;
  for (auto _ : state) {
    vga.render(image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_vga_render_unchained_320x400);

}  // namespace

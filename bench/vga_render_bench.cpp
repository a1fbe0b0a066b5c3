// Rendering one frame, which the front-end does for every traced frame.
#include <benchmark/benchmark.h>

#include "pc/vga/vga.h"
#include "tests/support/vga_card.h"

namespace {

void fill_screen(pc::Vga& vga) {
  // The product is cut to eight bits: address 37 gets 259 - 256 = 3. As 7 is odd, 256 consecutive
  // addresses get 256 different values.
  for (uint32_t a = 0; a < 0x10000; ++a) vga.write(uint16_t(a), uint8_t(a * 7));
}

// The caller sets the mode first, since the fill goes through the card's own write path. The fill
// stays outside the timed loop, and one image serves every pass.
void render_frames(benchmark::State& state, test_support::VgaCard& card) {
  fill_screen(card.vga);
  pc::FrameImage image;
  for (auto _ : state) {
    card.vga.render(image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

void BM_vga_render_mode13h(benchmark::State& state) {
  test_support::VgaCard card;
  card.vga.bios_set_mode(0x13);
  render_frames(state, card);
}
BENCHMARK(BM_vga_render_mode13h);

void BM_vga_render_unchained_320x400(benchmark::State& state) {
  test_support::VgaCard card;
  card.unchained_320x400();
  render_frames(state, card);
}
BENCHMARK(BM_vga_render_unchained_320x400);

}  // namespace

// Writes the benchmark's module: four channels, 80 positions (over ten minutes at the start
// tempo), looped synthesised instruments on every voice and a mix of the common effects, so
// that the mixer and the sequencer both work all the time.
#include <cmath>
#include <cstdio>
#include <string>

#include "host/files/output_file.h"
#include "music/period_table.h"
#include "tests/support/mod_builder.h"

namespace {

void add_instrument(modfile::Builder& mod, int number, int kind) {
  modfile::Instrument& ins = mod.instrument(number);
  ins.length_words = 1024;
  ins.volume = 48;
  ins.loop_start_words = 256;
  ins.loop_length_words = 768;
  uint32_t noise = 12345;
  for (int i = 0; i < 2048; ++i) {
    const double phase = (i % 64) / 64.0;
    double v = 0;
    if (kind == 0) v = std::sin(phase * 2 * M_PI);
    if (kind == 1) v = phase < 0.5 ? 0.7 : -0.7;
    if (kind == 2) v = 2 * phase - 1;
    if (kind == 3) {
      noise = noise * 1103515245 + 12345;
      v = ((noise >> 16) & 0xFF) / 128.0 - 1;
    }
    ins.data.push_back(int8_t(std::lround(v * 120)));
  }
}

modfile::Cell note_cell(int pattern, int row, int channel) {
  const int note = (pattern * 7 + row * (channel + 3) + channel * 5) % 30;
  modfile::Cell c{.instrument = uint8_t(channel + 1), .period = period_table[note]};
  switch ((row / 4 + channel + pattern) % 6) {
    case 0:
      c.effect = 0x0, c.parameter = 0x37;
      break;  // arpeggio
    case 1:
      c.effect = 0x4, c.parameter = 0x46;
      break;  // vibrato
    case 2:
      c.effect = 0xA, c.parameter = 0x02;
      break;  // volume slide
    case 3:
      c.effect = 0x1, c.parameter = 0x02;
      break;  // slide up
    case 4:
      c.effect = 0xC, c.parameter = 0x30;
      break;  // volume
    default:
      break;
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_module OUT.mod\n");
    return 2;
  }
  modfile::Builder mod("M.K.");
  for (int i = 0; i < 4; ++i) add_instrument(mod, i + 1, i);
  constexpr int pattern_count = 8, positions = 80;
  for (int p = 0; p < pattern_count; ++p)
    for (int row = 0; row < 64; ++row)
      for (int ch = 0; ch < 4; ++ch)
        if (row % 2 == 0 || ch == 3) mod.cell(p, row, ch, note_cell(p, row, ch));
  std::vector<uint8_t> order;
  for (int i = 0; i < positions; ++i) order.push_back(uint8_t(i % pattern_count));
  mod.order(order, positions);
  try {
    host::write_whole_file(argv[1], mod.bytes());
  } catch (const host::OutputError& e) {
    std::fprintf(stderr, "make_bench_module: %s\n", e.what());
    return 1;
  }
  return 0;
}

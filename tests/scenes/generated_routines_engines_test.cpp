// The routines the scenes generate, made anew frame after frame and called as the scenes call
// them, on both CPU engines: the warps' line copier into the unchained screen (its steps
// rewritten every frame) and the zoomer's row scaler into mode 13h (rewritten whole) must leave
// the same memory, video memory, registers, clock and instruction count.
#include <gtest/gtest.h>

#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"
#include "scenes/line_copier.h"
#include "scenes/row_scaler.h"
#include "tests/support/machine_outcome.h"

namespace {

void call_routine(pc::Machine& m, pc::FarPtr code, uint16_t ax, uint16_t si, uint16_t di) {
  pc::Regs& r = m.cpu.regs;
  r.ax = ax, r.si = si, r.di = di;
  r.es = pc::memory_map::video_seg;
  r.flags &= uint16_t(~pc::DF);
  m.cpu.call_far(code);
}

test_support::MachineOutcome draw_on(pc::CpuEngine engine) {
  pc::MachineConfig config;
  config.engine = engine;
  pc::Machine machine(config);
  const pc::FarPtr picture = pc::farmalloc(64000);
  for (uint16_t i = 0; i < 64000; ++i) pc::pokeb(picture + i, uint8_t(i * 7 + i / 320));

  // The warps: unchained, all four planes written; 30 frames of 50 lines.
  pc::int86(0x10, pc::Regs{.ax = 0x0013});
  pc::outp(0x3C4, 0x04), pc::outp(0x3C5, 0x06);
  pc::outp(0x3C4, 0x02), pc::outp(0x3C5, 0x0F);
  span_code = pc::farmalloc(span_code_bytes);
  int16_t ripple[span_step_count];
  for (int frame = 0; frame < 30; ++frame) {
    for (int t = 0; t < span_step_count; ++t) ripple[t] = int16_t((t * frame) % 9 - 4);
    generate_line_copier(int16_t(20 + frame), int16_t(10 + frame / 2), int16_t(60 + frame),
                         int16_t(frame - 15), frame % 3 ? ripple : nullptr);
    for (uint16_t line = 0; line < 50; ++line)
      call_routine(machine, span_code, picture.seg, uint16_t(picture.off + 320 * line + frame),
                   uint16_t(80 * line));
  }

  // The zoomer: mode 13h, a box growing a pixel a frame, 32 rows each.
  pc::int86(0x10, pc::Regs{.ax = 0x0013});
  const pc::FarPtr strip = pc::farmalloc(36 * 160);
  for (uint16_t i = 0; i < 36 * 160; ++i) pc::pokeb(strip + i, uint8_t(240 + i % 16));
  const pc::FarPtr code = pc::farmalloc(2048);
  for (uint16_t w = 1; w <= 160; w += 3) {
    generate_row_scaler(code, w, 0xA00000u / w);
    for (uint16_t row = 0; row < 32; ++row)
      call_routine(machine, code, strip.seg, uint16_t(strip.off + 160 * (row / 2)),
                   uint16_t(320 * (34 + row) + 50));
  }
  return test_support::outcome_of(machine);
}

TEST(GeneratedRoutinesEngines, TheTranslatorDrawsAsTheInterpreterDoes) {
  const test_support::MachineOutcome interpreted = draw_on(pc::CpuEngine::interpreter);
  const test_support::MachineOutcome translated = draw_on(pc::CpuEngine::translator);
  EXPECT_EQ(test_support::differences(interpreted, translated), "");
  EXPECT_GT(translated.translated, translated.instructions / 2);
}

}  // namespace

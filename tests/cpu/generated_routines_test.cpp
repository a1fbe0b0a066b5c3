// The routines the scenes generate every frame, run as they are called: the row scaler of the
// credits zoomer and the line copier of the warp scenes.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace pc::test {
namespace {

constexpr uint16_t routine_seg = 0x2200;
constexpr uint16_t source_seg = 0x6000;
constexpr uint16_t screen_seg = 0xA000;  // plain RAM here: no video device is mapped

// The zoomer's generator: prologue, n_k LODSB and one STOSB per destination pixel, RETF.
Bytes row_scaler(unsigned w, uint32_t step) {
  Bytes code = {0x8E, 0xD8, 0xAC, 0x4E};
  uint32_t position = 0;
  uint16_t previous = 0;
  for (unsigned k = 0; k < w; ++k) {
    position += step;
    const uint16_t whole = uint16_t(position >> 16);
    code.insert(code.end(), whole - previous, 0xAC);
    code.push_back(0xAA);
    previous = whole;
  }
  code.push_back(0xCB);
  return code;
}

TEST(CpuGeneratedRoutines, RowScalerForThreePixels) {
  const Bytes code = row_scaler(3, 0xA00000 / 3);
  ASSERT_EQ(0xA00000u / 3, 0x355555u);
  ASSERT_EQ(code.size(), 4u + 3 * (53 + 1) + 1);
  for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(code[4 + k * 54 + 53], 0xAA);

  CpuRig rig;
  rig.load(routine_seg, 0, code);
  for (uint16_t row = 0; row < 36; ++row)
    for (uint16_t col = 0; col < 160; ++col)
      rig.memory.write8(FarPtr{uint16_t(row * 160 + col), source_seg}, uint8_t(col + row));
  Regs& r = rig.cpu.regs;
  for (uint16_t row : {uint16_t(0), uint16_t(10)}) {
    r.ax = source_seg, r.si = uint16_t(160 * row), r.es = screen_seg;
    r.di = uint16_t(320 * (34 + row) + 50);
    const uint16_t di = r.di;
    r.flags &= uint16_t(~DF);
    rig.cpu.call_far({0, routine_seg});
    EXPECT_EQ(rig.byte_at(screen_seg, di + 0), 52 + row);
    EXPECT_EQ(rig.byte_at(screen_seg, di + 1), 105 + row);
    EXPECT_EQ(rig.byte_at(screen_seg, di + 2), 158 + row);
    EXPECT_EQ(rig.byte_at(screen_seg, di + 3), 0);
    EXPECT_EQ(r.di, di + 3);
    EXPECT_EQ(r.ds, source_seg);
    EXPECT_EQ(r.es, screen_seg);
  }
}

// The warp scenes' generator: MOV DS,AX, MOVSB, then 79 times ADD SI,d(t) and MOVSB, RETF.
Bytes line_copier(const std::vector<int16_t>& steps) {
  Bytes code = {0x8E, 0xD8, 0xA4};
  for (int16_t d : steps) {
    code.insert(code.end(), {0x81, 0xC6, uint8_t(d), uint8_t(uint16_t(d) >> 8), 0xA4});
  }
  code.push_back(0xCB);
  return code;
}

TEST(CpuGeneratedRoutines, LineCopierCopiesEightyCells) {
  std::vector<int16_t> steps = {-1};
  static constexpr int16_t pattern[] = {0, 0, 1, 0, 1};
  for (unsigned t = 1; t < 79; ++t) steps.push_back(pattern[(t - 1) % 5]);
  const Bytes code = line_copier(steps);
  ASSERT_EQ(code.size(), 399u);

  CpuRig rig;
  rig.load(routine_seg, 0, code);
  for (uint32_t i = 0; i < 0x10000; ++i)
    rig.memory.write8(FarPtr{uint16_t(i), source_seg}, uint8_t(i * 7 + 3));
  Regs& r = rig.cpu.regs;
  r.ax = source_seg, r.si = 0x1234, r.es = screen_seg, r.di = 16000 + 80 * 3;
  r.bx = 0x1111, r.cx = 0x2222, r.dx = 0x3333, r.bp = 0x4444;
  r.flags &= uint16_t(~DF);
  rig.cpu.call_far({0, routine_seg});

  // Cell 0 and cell 1 show the same byte; each later cell moves on by 1 + d(t).
  uint16_t source = 0x1234;
  for (unsigned cell = 0; cell < 80; ++cell) {
    if (cell > 0) source = uint16_t(source + 1 + steps[cell - 1]);
    EXPECT_EQ(rig.byte_at(screen_seg, uint16_t(16000 + 80 * 3 + cell)), uint8_t(source * 7 + 3))
        << "cell " << cell;
  }
  EXPECT_EQ(r.di, 16000 + 80 * 4);
  EXPECT_EQ(r.ax, source_seg);
  EXPECT_EQ(r.es, screen_seg);
  EXPECT_EQ(r.ds, source_seg);
  EXPECT_EQ(r.bx, 0x1111);
  EXPECT_EQ(r.cx, 0x2222);
  EXPECT_EQ(r.dx, 0x3333);
  EXPECT_EQ(r.bp, 0x4444);
  EXPECT_EQ(rig.byte_at(screen_seg, 16000 + 80 * 4), 0);
}

}  // namespace
}  // namespace pc::test

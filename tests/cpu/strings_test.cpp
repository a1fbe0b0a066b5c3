// String instructions: direction, repetition, the compare-and-stop forms, segment overrides.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace pc::test {
namespace {

// Sixteen distinct bytes, 40h to 4Fh, lie at offset 100h of the data segment with SI on the first,
// so a value found elsewhere tells which source byte it came from.
struct StringRig : CpuRig {
  StringRig() {
    for (uint16_t i = 0; i < 16; ++i)
      memory.write8(FarPtr{uint16_t(0x100 + i), data_seg}, uint8_t(0x40 + i));
    cpu.regs.si = 0x100;
    cpu.regs.di = 0x200;
  }
};

TEST(CpuStrings, RepMovsbCopiesForward) {
  StringRig rig;
  rig.cpu.regs.cx = 5;
  rig.run({0xF3, 0xA4});
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(rig.byte_at(CpuRig::extra_seg, 0x200 + i), 0x40 + i);
  // Source byte 105h holds 45h, so a copy one byte too long would show here.
  EXPECT_EQ(rig.byte_at(CpuRig::extra_seg, 0x205), 0);
  EXPECT_EQ(rig.cpu.regs.cx, 0);
  EXPECT_EQ(rig.cpu.regs.si, 0x105);
  EXPECT_EQ(rig.cpu.regs.di, 0x205);
}

TEST(CpuStrings, DirectionFlagRunsBackward) {
  StringRig rig;
  rig.cpu.regs.cx = 2;
  rig.cpu.regs.si = 0x104;
  rig.cpu.regs.flags |= DF;
  rig.run({0xF3, 0xA5});  // rep movsw
  // Bytes 44h and 45h at 104h make the word 4544h; both indexes then drop by 2, and 4342h from
  // 102h goes to 1FEh.
  EXPECT_EQ(rig.word_at(CpuRig::extra_seg, 0x200), 0x4544);
  EXPECT_EQ(rig.word_at(CpuRig::extra_seg, 0x1FE), 0x4342);
  EXPECT_EQ(rig.cpu.regs.si, 0x100);
  EXPECT_EQ(rig.cpu.regs.di, 0x1FC);
}

TEST(CpuStrings, RepWithZeroCountDoesNothing) {
  StringRig rig;
  rig.cpu.regs.cx = 0;
  // Nonzero, so that a stray store would show against the zero at ES:0200.
  rig.cpu.regs.ax = 0x1111;
  rig.run({0xF3, 0xAB});
  EXPECT_EQ(rig.word_at(CpuRig::extra_seg, 0x200), 0);
  EXPECT_EQ(rig.cpu.regs.di, 0x200);
}

TEST(CpuStrings, StosLodsAndOverride) {
  StringRig rig;
  rig.cpu.regs.ax = 0xBEEF;
  rig.cpu.regs.cx = 3;
  rig.run({0xF3, 0xAB,    // rep stosw
           0x26, 0xAD});  // lodsw from ES:SI
  EXPECT_EQ(rig.word_at(CpuRig::extra_seg, 0x204), 0xBEEF);
  EXPECT_EQ(rig.cpu.regs.di, 0x206);
  EXPECT_EQ(rig.cpu.regs.ax, 0x0000);  // ES:0100 is empty; DS:0100 would give 4140h
  EXPECT_EQ(rig.cpu.regs.si, 0x102);
}

TEST(CpuStrings, RepeCmpsStopsAtTheFirstDifference) {
  StringRig rig;
  // Without this copy the first compare, 40h against 0, would already stop the repeat.
  for (uint16_t i = 0; i < 16; ++i)
    rig.memory.write8(FarPtr{uint16_t(0x200 + i), CpuRig::extra_seg}, uint8_t(0x40 + i));
  rig.memory.write8(FarPtr{0x203, CpuRig::extra_seg}, 0x99);
  rig.cpu.regs.cx = 10;
  rig.run({0xF3, 0xA6});
  EXPECT_EQ(rig.cpu.regs.cx, 6);  // four compared, the fourth differs
  EXPECT_EQ(rig.cpu.regs.si, 0x104);
  EXPECT_FALSE(rig.cpu.regs.flags & ZF);
  // CMPSB subtracts the ES:DI byte from the DS:SI one; the other way round CF would stay clear.
  EXPECT_TRUE(rig.cpu.regs.flags & CF);  // 43h - 99h borrows
}

TEST(CpuStrings, RepneScasFindsTheByte) {
  StringRig rig;
  rig.memory.write8(FarPtr{0x206, CpuRig::extra_seg}, 0x7E);
  rig.cpu.regs.ax = 0x7E;
  rig.cpu.regs.cx = 0x20;
  rig.run({0xF2, 0xAE});
  // The matching byte is counted and stepped past: 200h to 206h is seven compares, leaving DI at
  // 207h.
  EXPECT_EQ(rig.cpu.regs.di, 0x207);
  EXPECT_EQ(rig.cpu.regs.cx, 0x20 - 7);
  EXPECT_TRUE(rig.cpu.regs.flags & ZF);
}

TEST(CpuStrings, OffsetsWrapInsideTheSegment) {
  StringRig rig;
  rig.cpu.regs.di = 0xFFFF;
  rig.cpu.regs.cx = 2;
  rig.cpu.regs.ax = 0x55;
  // The first store is at FFFFh, then DI wraps to 0 and the second lands at the start of the same
  // segment.
  rig.run({0xF3, 0xAA});
  EXPECT_EQ(rig.byte_at(CpuRig::extra_seg, 0xFFFF), 0x55);
  EXPECT_EQ(rig.byte_at(CpuRig::extra_seg, 0x0000), 0x55);
  EXPECT_EQ(rig.cpu.regs.di, 0x0001);
}

}  // namespace
}  // namespace pc::test

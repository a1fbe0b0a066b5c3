// Jumps, calls, returns, loops and software interrupts.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace pc::test {
namespace {

TEST(CpuControl, ConditionalJumpsShortAndNear) {
  struct Case {
    uint8_t cc;
    uint16_t flags;
    bool taken;
  };
  const Case cases[] = {
      {0x0, OF, true},  {0x1, OF, false},      {0x2, CF, true},       {0x3, CF, false},
      {0x4, ZF, true},  {0x5, 0, true},        {0x6, ZF, true},       {0x6, 0, false},
      {0x7, 0, true},   {0x8, SF, true},       {0x9, SF, false},      {0xA, PF, true},
      {0xB, PF, false}, {0xC, SF, true},       {0xC, SF | OF, false}, {0xD, OF, false},
      {0xE, ZF, true},  {0xE, SF | OF, false}, {0xF, 0, true},        {0xF, SF, false},
  };
  for (const Case& c : cases) {
    for (bool near : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "cc " << int(c.cc) << " flags " << c.flags << " near " << near);
      CpuRig rig;
      rig.cpu.regs.flags = uint16_t(0x0002 | c.flags);
      Bytes jump =
          near ? Bytes{0x0F, uint8_t(0x80 + c.cc), 0x02, 0x00} : Bytes{uint8_t(0x70 + c.cc), 0x02};
      jump.insert(jump.end(), {0xB0, 0x01});  // mov al,1: skipped when taken
      rig.run(jump);
      EXPECT_EQ(rig.cpu.regs.ax == 0, c.taken);
    }
  }
}

TEST(CpuControl, JumpsBackwardAndFar) {
  CpuRig rig;
  // 0: jmp 6 (near) ; 3: inc ax ; 4: jmp 9 ; 6: jmp short 3 ; 8: nop ; 9: jmp far 2000:000E
  // E: inc ax, then retf
  rig.run(
      {0xE9, 0x03, 0x00, 0x40, 0xEB, 0x03, 0xEB, 0xFB, 0x90, 0xEA, 0x0E, 0x00, 0x00, 0x20, 0x40});
  EXPECT_EQ(rig.cpu.regs.ax, 2);
}

TEST(CpuControl, CallsAndReturns) {
  CpuRig rig;
  // Near subroutine at 0x40: add ax,5 ; ret 2.  Far subroutine at 2000:0x50: inc ax ; retf.
  rig.load(CpuRig::code_seg, 0x40, {0x05, 0x05, 0x00, 0xC2, 0x02, 0x00});
  rig.load(CpuRig::code_seg, 0x50, {0x40, 0xCB});
  rig.memory.write16(FarPtr{0x10, CpuRig::data_seg}, 0x0050);  // far pointer for call far [mem]
  rig.memory.write16(FarPtr{0x12, CpuRig::data_seg}, CpuRig::code_seg);
  rig.cpu.regs.bx = 0x40;
  const uint16_t sp = rig.cpu.regs.sp;
  rig.run({0x6A, 0x07,                    // push 7 (released by ret 2)
           0xE8, 0x3B, 0x00,              // call 0x40
           0x9A, 0x50, 0x00, 0x00, 0x20,  // call far 2000:0050
           0xFF, 0x1E, 0x10, 0x00,        // call far [0010]
           0x6A, 0x07, 0xFF, 0xD3});      // push 7 ; call bx
  EXPECT_EQ(rig.cpu.regs.ax, 12);
  EXPECT_EQ(rig.cpu.regs.sp, sp);
}

TEST(CpuControl, IndirectJumps) {
  CpuRig rig;
  rig.memory.write16(FarPtr{0x20, CpuRig::data_seg}, 0x0030);
  rig.load(CpuRig::code_seg, 0x30, {0x40, 0xFF, 0xE3});  // inc ax ; jmp bx
  rig.load(CpuRig::code_seg, 0x38, {0x40, 0xCB});        // inc ax ; retf
  rig.cpu.regs.bx = 0x38;
  rig.run({0xFF, 0x26, 0x20, 0x00});  // jmp [0020]
  EXPECT_EQ(rig.cpu.regs.ax, 2);
}

TEST(CpuControl, Loops) {
  struct Case {
    const char* what;
    Bytes code;
    uint16_t cx;
    uint16_t ax, cx_after;
  };
  const Case cases[] = {
      {"loop runs cx times", {0x40, 0xE2, 0xFD}, 5, 5, 0},
      {"loop with cx 0 runs 65536 times", {0x40, 0xE2, 0xFD}, 0, 0, 0},
      // inc ax ; cmp ax,3 ; loopnz back: stops when ax reaches 3
      {"loopnz stops on equal", {0x40, 0x3D, 0x03, 0x00, 0xE0, 0xFA}, 10, 3, 7},
      // inc ax ; cmp ax,ax ; loopz back: runs while equal, until cx is 0
      {"loopz runs while equal", {0x40, 0x39, 0xC0, 0xE1, 0xFB}, 4, 4, 0},
      {"jcxz taken", {0xE3, 0x01, 0x40}, 0, 0, 0},
      {"jcxz not taken", {0xE3, 0x01, 0x40}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CpuRig rig;
    rig.cpu.regs.cx = c.cx;
    rig.run(c.code);
    EXPECT_EQ(rig.cpu.regs.ax, c.ax);
    EXPECT_EQ(rig.cpu.regs.cx, c.cx_after);
  }
}

TEST(CpuControl, SoftwareInterruptAndIret) {
  CpuRig rig;
  // Handler: pushf ; pop bx (flags inside) ; mov ax,1234h ; iret
  rig.load(0x2100, 0, {0x9C, 0x5B, 0xB8, 0x34, 0x12, 0xCF});
  for (uint8_t vector : {uint8_t(0x03), uint8_t(0x60)}) {
    rig.memory.write16(vector * 4u, 0x0000);
    rig.memory.write16(vector * 4u + 2, 0x2100);
  }
  for (const Bytes& code : {Bytes{0xCD, 0x60}, Bytes{0xCC}}) {
    rig.cpu.regs.ax = 0;
    rig.cpu.regs.flags = 0x0002 | IF | CF;
    const uint16_t sp = rig.cpu.regs.sp;
    rig.run(code);
    EXPECT_EQ(rig.cpu.regs.ax, 0x1234);
    EXPECT_FALSE(rig.cpu.regs.bx & IF);               // cleared on entry
    EXPECT_EQ(rig.cpu.regs.flags, 0x0002 | IF | CF);  // restored by IRET
    EXPECT_EQ(rig.cpu.regs.sp, sp);
  }
}

}  // namespace
}  // namespace pc::test

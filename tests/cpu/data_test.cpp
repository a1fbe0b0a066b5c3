// Addressing modes, moves, the stack, flag transfers, XLAT and port I/O.
#include <gtest/gtest.h>

#include <map>

#include "cpu_rig.h"

namespace pc::test {
namespace {

constexpr uint16_t bx = 0x1000, si = 0x0100, di = 0x0020, bp = 0x2000;

void set_address_registers(Regs& r) {
  r.bx = bx, r.si = si, r.di = di, r.bp = bp;
}

// All 24 memory forms: rm 0-7 with no, byte (-2) and word (+0300h) displacement.
TEST(CpuData, AddressingModes) {
  const uint16_t base[8] = {bx + si, bx + di, bp + si, bp + di, si, di, bp, bx};
  for (unsigned mod = 0; mod < 3; ++mod) {
    for (unsigned rm = 0; rm < 8; ++rm) {
      SCOPED_TRACE(testing::Message() << "mod " << mod << " rm " << rm);
      Bytes modrm = {uint8_t(mod << 6 | rm)};
      uint16_t offset = base[rm];
      if (mod == 0 && rm == 6) modrm.push_back(0x34), modrm.push_back(0x12), offset = 0x1234;
      if (mod == 1) modrm.push_back(0xFE), offset = uint16_t(offset - 2);
      if (mod == 2) modrm.push_back(0x00), modrm.push_back(0x03), offset = uint16_t(offset + 0x300);
      const bool on_stack = (rm == 2 || rm == 3 || (rm == 6 && mod != 0));
      const uint16_t seg = on_stack ? CpuRig::stack_seg : CpuRig::data_seg;

      CpuRig rig;
      set_address_registers(rig.cpu.regs);
      rig.memory.write8(FarPtr{offset, seg}, 0x5A);
      Bytes code = {0x8D};  // lea ax,[..]
      code.insert(code.end(), modrm.begin(), modrm.end());
      code.push_back(0x8A);  // mov cl,[..]
      modrm[0] |= 1 << 3;
      code.insert(code.end(), modrm.begin(), modrm.end());
      rig.run(code);
      EXPECT_EQ(rig.cpu.regs.ax, offset);
      EXPECT_EQ(rig.cpu.regs.cx & 0xFF, 0x5A);
    }
  }
}

TEST(CpuData, SegmentOverridesAndOffsetForms) {
  CpuRig rig;
  rig.memory.write16(FarPtr{0x0040, CpuRig::extra_seg}, 0xCAFE);
  rig.cpu.regs.bp = 0x0040;
  rig.run({0x26, 0x8B, 0x46, 0x00,    // mov ax,es:[bp+0]
           0xA3, 0x10, 0x00,          // mov [0010],ax
           0x36, 0xA2, 0x20, 0x00,    // mov ss:[0020],al
           0x8A, 0x26, 0x11, 0x00});  // mov ah,[0011]
  EXPECT_EQ(rig.word_at(CpuRig::data_seg, 0x10), 0xCAFE);
  EXPECT_EQ(rig.byte_at(CpuRig::stack_seg, 0x20), 0xFE);
  EXPECT_EQ(rig.cpu.regs.ax, 0xCAFE);
}

TEST(CpuData, WordAtTheSegmentEndWraps) {
  CpuRig rig;
  rig.run({0xC7, 0x06, 0xFF, 0xFF, 0x34, 0x12});  // mov word [FFFF],1234h
  EXPECT_EQ(rig.byte_at(CpuRig::data_seg, 0xFFFF), 0x34);
  EXPECT_EQ(rig.byte_at(CpuRig::data_seg, 0x0000), 0x12);
  EXPECT_EQ(rig.cpu.segment_wraps(), 1u);
}

TEST(CpuData, LinearAddressesWrapAtOneMegabyte) {
  CpuRig rig;
  rig.cpu.regs.ds = 0xFFFF;
  rig.run({0xC6, 0x06, 0x10, 0x00, 0x77});  // mov byte [0010],77h = linear 100000h
  EXPECT_EQ(rig.memory.read8(uint32_t(0)), 0x77);
}

TEST(CpuData, MovesOfSegmentsAndFarPointers) {
  CpuRig rig;
  rig.memory.write16(FarPtr{0x30, CpuRig::data_seg}, 0x1111);
  rig.memory.write16(FarPtr{0x32, CpuRig::data_seg}, 0x6000);
  rig.run({0xC4, 0x3E, 0x30, 0x00,    // les di,[0030]
           0x8C, 0xC1,                // mov cx,es
           0x8E, 0xD9,                // mov ds,cx
           0x8C, 0x1E, 0x00, 0x00,    // mov [0000],ds (now 6000:0000)
           0xC5, 0x36, 0x00, 0x00});  // lds si,[0000]: si = 6000h, ds = the next word, 0
  EXPECT_EQ(rig.cpu.regs.di, 0x1111);
  EXPECT_EQ(rig.cpu.regs.es, 0x6000);
  EXPECT_EQ(rig.word_at(0x6000, 0), 0x6000);
  EXPECT_EQ(rig.cpu.regs.si, 0x6000);
  EXPECT_EQ(rig.cpu.regs.ds, 0x0000);
}

TEST(CpuData, ExchangeAndTranslate) {
  CpuRig rig;
  rig.memory.write8(FarPtr{0x0105, CpuRig::data_seg}, 0x99);
  rig.cpu.regs.ax = 0x0005, rig.cpu.regs.bx = 0x0100, rig.cpu.regs.dx = 0xABCD;
  rig.run({0xD7,          // xlat: al = [bx+al]
           0x92,          // xchg ax,dx
           0x86, 0xF2});  // xchg dl,dh
  EXPECT_EQ(rig.cpu.regs.ax, 0xABCD);
  EXPECT_EQ(rig.cpu.regs.dx, 0x9900);
}

TEST(CpuData, StackInstructions) {
  CpuRig rig;
  Regs& r = rig.cpu.regs;
  r.ax = 1, r.cx = 2, r.dx = 3, r.bx = 4, r.bp = 5, r.si = 6, r.di = 7;
  const uint16_t sp = r.sp;
  rig.run({0x60,                    // pusha
           0x31, 0xC0, 0x31, 0xDB,  // xor ax,ax ; xor bx,bx
           0x61,                    // popa
           0x54, 0x5A,              // push sp ; pop dx: the value before the push
           0x68, 0x34, 0x12,        // push 1234h
           0x6A, 0xFF,              // push -1
           0x8F, 0x06, 0x00, 0x01,  // pop [0100]
           0xFF, 0x36, 0x00, 0x01,  // push [0100]
           0x59, 0x5E,              // pop cx ; pop si
           0x1E, 0x07});            // push ds ; pop es
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(r.bx, 4);
  EXPECT_EQ(r.dx, sp - 4);  // the far call's return address is on the stack
  EXPECT_EQ(r.cx, 0xFFFF);
  EXPECT_EQ(r.si, 0x1234);
  EXPECT_EQ(r.es, CpuRig::data_seg);
  EXPECT_EQ(r.sp, sp);
}

TEST(CpuData, FlagTransfers) {
  CpuRig rig;
  Regs& r = rig.cpu.regs;
  r.ax = 0xFF00;  // SAHF with all bits: only SF ZF AF PF CF are taken
  r.bx = 0xFFFF;
  rig.run({0x9E,                    // sahf
           0x9C, 0x59,              // pushf ; pop cx
           0x53, 0x9D,              // push bx ; popf: bits 12-15 stay clear
           0x9C, 0x5A,              // pushf ; pop dx
           0xF8, 0xF5, 0xFC, 0xFA,  // clc ; cmc ; cld ; cli
           0x9F});                  // lahf
  EXPECT_EQ(r.cx, 0x0002 | SF | ZF | AF | PF | CF);
  EXPECT_EQ(r.dx, 0x0FD7);
  EXPECT_EQ(r.flags, 0x0002 | (0x0FD7 & ~(DF | IF)));
  EXPECT_EQ(r.ax >> 8, 0xD7);
}

struct RecordingPorts : PortDevice {
  std::map<uint16_t, uint8_t> written;
  uint8_t in(uint16_t port) override { return uint8_t(port); }
  void out(uint16_t port, uint8_t v) override { written[port] = v; }
};

TEST(CpuData, PortInputAndOutput) {
  CpuRig rig;
  RecordingPorts device;
  rig.ports.map(0x3C0, 0x3DF, &device);
  rig.ports.map(0x40, 0x41, &device);
  rig.cpu.regs.dx = 0x3C8;
  rig.cpu.regs.ax = 0x0F02;
  rig.cpu.regs.cx = 0;
  rig.run({0xEE,              // out dx,al
           0xE6, 0x40,        // out 40h,al
           0xE5, 0x40,        // in ax,40h
           0x89, 0xC1,        // mov cx,ax
           0xBA, 0xC4, 0x03,  // mov dx,3C4h
           0xEF,              // out dx,ax
           0xEC,              // in al,dx
           0x88, 0xC3,        // mov bl,al
           0xED});            // in ax,dx
  EXPECT_EQ(device.written[0x3C8], 0x02);
  EXPECT_EQ(device.written[0x40], 0x02);
  EXPECT_EQ(rig.cpu.regs.cx, 0x4140);
  EXPECT_EQ(device.written[0x3C4], 0x40);  // the word read from 40h/41h
  EXPECT_EQ(device.written[0x3C5], 0x41);
  EXPECT_EQ(rig.cpu.regs.bx & 0xFF, 0xC4);
  EXPECT_EQ(rig.cpu.regs.ax, 0xC5C4);
}

}  // namespace
}  // namespace pc::test

#pragma once
// Data movement and machine state: MOV in all its forms, LEA, LES/LDS, XCHG, the stack
// (PUSH/POP, PUSHA/POPA, PUSHF/POPF), the flag instructions, XLAT, and port input and output.
#include "pc/cpu/alu.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/isa.h"
#include "pc/cpu/modrm.h"
#include "pc/cpu/operands.h"

namespace pc {

namespace {
using isa::seg_cs, isa::seg_ss;
}  // namespace

// 88 r/m8,r8  89 r/m16,r16  8A r8,r/m8  8B r16,r/m16.
inline void Cpu::op_mov_rm(uint8_t op) {
  const Operand o = decode_modrm();
  switch (op & 3) {
    case 0:
      return set<uint8_t>(o, reg8(o.reg));
    case 1:
      return set<uint16_t>(o, reg16(o.reg));
    case 2:
      reg8(o.reg) = get<uint8_t>(o);
      return;
    default:
      reg16(o.reg) = get<uint16_t>(o);
      return;
  }
}

// 8C r/m16,sreg  8E sreg,r/m16. Loading CS this way does not exist on the 80286; loading SS
// holds off interrupts for one instruction so that SP can follow.
inline void Cpu::op_mov_sreg(uint8_t op) {
  const Operand o = decode_modrm();
  if (o.reg > 3 || (op == 0x8E && o.reg == seg_cs)) op_invalid(op);
  if (op == 0x8C) return set<uint16_t>(o, sreg(o.reg));
  sreg(o.reg) = get<uint16_t>(o);
  if (o.reg == seg_ss) attention_.set(Attention::interrupt_shadow);
}

// B0-B7 r8,imm8  B8-BF r16,imm16  C6 r/m8,imm8  C7 r/m16,imm16.
inline void Cpu::op_mov_imm(uint8_t op) {
  if (op < 0xB8) {
    reg8(op & 7) = fetch8();
  } else if (op < 0xC0) {
    reg16(op & 7) = fetch16();
  } else {
    const Operand o = decode_modrm();
    if (o.reg != 0) op_invalid(op);
    if (op == 0xC6) return set<uint8_t>(o, fetch8());
    set<uint16_t>(o, fetch16());
  }
}

// A0 AL,[addr]  A1 AX,[addr]  A2 [addr],AL  A3 [addr],AX.
inline void Cpu::op_mov_moffs(uint8_t op) {
  const uint16_t offset = fetch16();
  const uint32_t base = data_base();
  switch (op) {
    case 0xA0:
      reg8(0) = read8(base + offset);
      return;
    case 0xA1:
      regs.ax = read16(base, offset);
      return;
    case 0xA2:
      write8(base + offset, reg8(0));
      return;
    default:
      write16(base, offset, regs.ax);
      return;
  }
}

inline void Cpu::op_lea(uint8_t op) {
  const Operand o = decode_modrm();
  if (!o.is_memory) op_invalid(op);
  reg16(o.reg) = o.offset;
}

// C4 LES, C5 LDS: a far pointer from memory into a register and ES or DS.
inline void Cpu::op_load_far(uint8_t op) {
  const Operand o = decode_modrm();
  if (!o.is_memory) op_invalid(op);
  const uint16_t off = read16(o.base, o.offset);
  const uint16_t seg = read16(o.base, uint16_t(o.offset + 2));
  reg16(o.reg) = off;
  (op == 0xC4 ? regs.es : regs.ds) = seg;
}

// 86 r/m8,r8  87 r/m16,r16  90-97 AX,r16 (90 is NOP).
inline void Cpu::op_xchg(uint8_t op) {
  if (op >= 0x90) return std::swap(regs.ax, reg16(op & 7));
  const Operand o = decode_modrm();
  const auto swap = [&]<class T>(T) __attribute__((always_inline)) {
    const T v = get<T>(o);
    set<T>(o, reg<T>(o.reg));
    reg<T>(o.reg) = v;
  };
  if (op == 0x86) return swap(uint8_t{});
  swap(uint16_t{});
}

// 50-57 PUSH r16 (PUSH SP pushes SP as it was, as the 80286 does), 58-5F POP r16,
// 06/0E/16/1E PUSH sreg, 07/17/1F POP sreg, 68 PUSH imm16, 6A PUSH imm8, 8F POP r/m16.
inline void Cpu::op_push_pop(uint8_t op) {
  if (op >= 0x50 && op < 0x58) return push(reg16(op & 7));
  if (op >= 0x58 && op < 0x60) {
    const uint16_t v = pop();
    reg16(op & 7) = v;
    return;
  }
  if (op == 0x68) return push(fetch16());
  if (op == 0x6A) return push(uint16_t(int8_t(fetch8())));
  if (op == 0x8F) {
    const Operand o = decode_modrm();
    if (o.reg != 0) op_invalid(op);
    return set<uint16_t>(o, pop());
  }
  const unsigned n = (op >> 3) & 3;
  if ((op & 1) == 0) return push(sreg(n));
  sreg(n) = pop();
  if (n == seg_ss) attention_.set(Attention::interrupt_shadow);
}

inline void Cpu::op_pusha_popa(uint8_t op) {
  if (op == 0x60) {
    const uint16_t sp = regs.sp;
    push(regs.ax), push(regs.cx), push(regs.dx), push(regs.bx);
    push(sp), push(regs.bp), push(regs.si), push(regs.di);
    return;
  }
  regs.di = pop(), regs.si = pop(), regs.bp = pop();
  pop();  // the saved SP is skipped
  regs.bx = pop(), regs.dx = pop(), regs.cx = pop(), regs.ax = pop();
}

// 9C PUSHF, 9D POPF, 9E SAHF, 9F LAHF, F5 CMC, F8 CLC, F9 STC, FA CLI, FB STI, FC CLD, FD STD.
// Setting IF asks for a look at pending interrupts; after STI that look comes one instruction
// later, as on the hardware.
inline void Cpu::op_flags(uint8_t op) {
  using isa::ah_flags;
  const uint16_t before = regs.flags;
  switch (op) {
    case 0x9C:
      push(regs.flags);
      break;
    case 0x9D:
      regs.flags = alu::flags_from_stack(pop());
      break;
    case 0x9E:
      regs.flags = uint16_t((regs.flags & ~ah_flags) | ((regs.ax >> 8) & ah_flags));
      break;
    case 0x9F:
      regs.ax = uint16_t((regs.ax & 0x00FF) | (regs.flags & 0xFF) << 8);
      break;
    case 0xF5:
      regs.flags ^= CF;
      break;
    case 0xF8:
      regs.flags &= uint16_t(~CF);
      break;
    case 0xF9:
      regs.flags |= CF;
      break;
    case 0xFA:
      regs.flags &= uint16_t(~IF);
      break;
    case 0xFB:
      regs.flags |= IF;
      attention_.set(Attention::interrupt_shadow);
      break;
    case 0xFC:
      regs.flags &= uint16_t(~DF);
      break;
    default:
      regs.flags |= DF;
      break;
  }
  if (!(before & IF) && (regs.flags & IF)) attention_.set(Attention::poll);
}

inline void Cpu::op_xlat(uint8_t) {
  reg8(0) = read8(data_base() + uint16_t(regs.bx + reg8(0)));
}

// E4 IN AL,imm8  E5 IN AX,imm8  E6 OUT imm8,AL  E7 OUT imm8,AX, and EC-EF the same with DX.
inline void Cpu::op_io(uint8_t op) {
  const uint16_t port = op < 0xE8 ? fetch8() : regs.dx;
  const bool word = op & 1;
  if (op & 2) {
    if (word) return ports_.out16(port, regs.ax);
    return ports_.out(port, reg8(0));
  }
  if (word) {
    regs.ax = ports_.in16(port);
  } else {
    reg8(0) = ports_.in(port);
  }
}

}  // namespace pc

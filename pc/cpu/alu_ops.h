/*
 * Each handler receives the opcode byte and, where the form has one, decodes a ModRM operand. It
 * then hands the operand values and current flags to the alu functions, which return a result and
 * new flags that the handler stores. Bytes come from the instruction stream in order, so an
 * immediate may be fetched only after decode_modrm has consumed the ModRM byte and any
 * displacement. Forms that exist in both widths share one generic lambda, and the dummy uint8_t or
 * uint16_t argument only selects its type.
 */
#pragma once
// The arithmetic instruction families: the eight ALU operations, TEST, INC/DEC, NEG/NOT,
// multiplication and division, shifts and rotates, CBW/CWD.
#include "pc/cpu/alu.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/modrm.h"
#include "pc/cpu/operands.h"

namespace pc {

namespace {
constexpr unsigned alu_cmp = 7;
constexpr unsigned f6_test = 0, f6_not = 2, f6_neg = 3, f6_mul = 4, f6_imul = 5, f6_div = 6;
}  // namespace

// Low three bits: 0 r/m8,r8  1 r/m16,r16  2 r8,r/m8  3 r16,r/m16  4 AL,imm8  5 AX,imm16.
inline void Cpu::op_alu_rm(uint8_t op) {
  // Opcode 2Bh gives operation 5 (SUB) here, and its low bits, 3, select the r16,r/m16 form below.
  const unsigned alu_op = op >> 3;
  const bool store = alu_op != alu_cmp;
  const auto rm_dest = [&]<class T>(T) __attribute__((always_inline)) {
    const Operand o = decode_modrm();
    const auto r = alu::operate<T>(alu_op, regs.flags, get<T>(o), reg<T>(o.reg));
    regs.flags = r.flags;
    // CMP changes only the flags; skipping the store also avoids a needless memory write.
    if (store) set<T>(o, r.value);
  };
  const auto reg_dest = [&]<class T>(T) __attribute__((always_inline)) {
    const Operand o = decode_modrm();
    T& dest = reg<T>(o.reg);
    const auto r = alu::operate<T>(alu_op, regs.flags, dest, get<T>(o));
    regs.flags = r.flags;
    if (store) dest = r.value;
  };
  const auto acc_dest = [&]<class T>(T) __attribute__((always_inline)) {
    T& dest = reg<T>(0);
    const auto r = alu::operate<T>(alu_op, regs.flags, dest, fetch<T>());
    regs.flags = r.flags;
    if (store) dest = r.value;
  };
  switch (op & 7) {
    case 0:
      return rm_dest(uint8_t{});
    case 1:
      return rm_dest(uint16_t{});
    case 2:
      return reg_dest(uint8_t{});
    case 3:
      return reg_dest(uint16_t{});
    case 4:
      return acc_dest(uint8_t{});
    default:
      return acc_dest(uint16_t{});
  }
}

// 80 r/m8,imm8  81 r/m16,imm16  82 r/m8,imm8 (alias of 80)  83 r/m16,sign-extended imm8.
inline void Cpu::op_alu_group(uint8_t op) {
  // The reg field names the operation here, not a register, so o.reg goes to alu::operate as its
  // number.
  const Operand o = decode_modrm();
  const auto apply = [&]<class T>(T imm) __attribute__((always_inline)) {
    const auto r = alu::operate<T>(o.reg, regs.flags, get<T>(o), imm);
    regs.flags = r.flags;
    if (o.reg != alu_cmp) set<T>(o, r.value);
  };
  if (op == 0x81) return apply(fetch16());
  // The byte is widened through int8_t so that FEh becomes FFFEh (-2), not 00FEh.
  if (op == 0x83) return apply(uint16_t(int8_t(fetch8())));
  apply(fetch8());
}

// TEST is an AND whose result is dropped: only the flags change, and neither operand is written.
inline void Cpu::op_test(uint8_t op) {
  const auto test = [&]<class T>(T a, T b) __attribute__((always_inline)) {
    regs.flags = alu::logic<T>(regs.flags, T(a & b)).flags;
  };
  if (op == 0xA8) return test(reg8(0), fetch8());
  if (op == 0xA9) return test(reg16(0), fetch16());
  const Operand o = decode_modrm();
  if (op == 0x84) return test(get<uint8_t>(o), reg8(o.reg));
  test(get<uint16_t>(o), reg16(o.reg));
}

// The register number is in the low three bits and bit 3 tells DEC from INC: 4Bh decrements BX.
inline void Cpu::op_inc_dec_reg(uint8_t op) {
  uint16_t& r = reg16(op & 7);
  const auto res =
      op < 0x48 ? alu::inc<uint16_t>(regs.flags, r) : alu::dec<uint16_t>(regs.flags, r);
  r = res.value;
  regs.flags = res.flags;
}

inline void Cpu::op_group_fe(uint8_t op) {
  const Operand o = decode_modrm();
  // op_invalid throws, so an unknown sub-opcode neither reads nor writes its operand.
  if (o.reg > 1) op_invalid(op);
  const uint8_t v = get<uint8_t>(o);
  const auto res = o.reg == 0 ? alu::inc<uint8_t>(regs.flags, v) : alu::dec<uint8_t>(regs.flags, v);
  set<uint8_t>(o, res.value);
  regs.flags = res.flags;
}

// F6 on bytes, F7 on words: TEST imm, NOT, NEG, MUL, IMUL, DIV, IDIV (reg field 1 is unused).
inline void Cpu::op_group_f6(uint8_t op) {
  const Operand o = decode_modrm();
  // The cost depends on the reg field, which the opcode alone doesn't give, so it is charged once
  // ModRM is decoded.
  const auto& costs = op == 0xF6 ? cost::profile.group_f6 : cost::profile.group_f7;
  cycles_ += o.is_memory ? costs[o.reg].mem : costs[o.reg].reg;
  const auto run = [&]<class T>(T) __attribute__((always_inline)) {
    const T v = get<T>(o);
    switch (o.reg) {
      case f6_test:
        // TEST is the one entry of this group with an immediate; fetching it for the others would
        // swallow the next instruction's first bytes.
        regs.flags = alu::logic<T>(regs.flags, T(v & fetch<T>())).flags;
        return;
      case f6_not:
        set<T>(o, T(~v));
        return;
      case f6_neg: {
        // NEG is computed as 0 - v, so its flags are those of that subtraction.
        const auto r = alu::sub<T>(regs.flags, 0, v, 0);
        set<T>(o, r.value);
        regs.flags = r.flags;
        return;
      }
      case f6_mul:
      case f6_imul: {
        const auto p = alu::multiply<T>(regs.flags, reg<T>(0), v, o.reg == f6_imul);
        regs.flags = p.flags;
        if constexpr (sizeof(T) == 1) {
          regs.ax = uint16_t(p.value);
        } else {
          // The 32-bit product is split over DX:AX: 1234h * 100h = 123400h leaves DX = 0012h and
          // AX = 3400h.
          regs.ax = uint16_t(p.value), regs.dx = uint16_t(p.value >> 16);
        }
        return;
      }
      case f6_div:
      default: {
        const bool is_signed = o.reg != f6_div;
        // The dividend is twice the operand's width: AX for bytes, DX:AX for words.
        const uint32_t dividend = sizeof(T) == 1 ? regs.ax : uint32_t(regs.dx) << 16 | regs.ax;
        const auto q = alu::divide<T>(dividend, v, is_signed);
        // A failed division throws before AX or DX is written, instead of entering the emulated
        // machine's interrupt 0.
        if (!q.ok) fail("divide error");
        if constexpr (sizeof(T) == 1) {
          // The quotient goes to AL and the remainder to AH: 23 / 5 gives AX = 0304h.
          regs.ax = uint16_t(q.remainder << 8 | q.quotient);
        } else {
          regs.ax = q.quotient, regs.dx = q.remainder;
        }
        return;
      }
    }
  };
  // This must come before run, whose default branch would otherwise execute field 1 as IDIV.
  if (o.reg == 1) op_invalid(op);
  if (op == 0xF6) return run(uint8_t{});
  run(uint16_t{});
}

// 69: r16 = r/m16 * imm16; 6B: r16 = r/m16 * sign-extended imm8.
inline void Cpu::op_imul_imm(uint8_t op) {
  const Operand o = decode_modrm();
  const uint16_t a = get<uint16_t>(o);
  const uint16_t b = op == 0x69 ? fetch16() : uint16_t(int8_t(fetch8()));
  const auto p = alu::multiply<uint16_t>(regs.flags, a, b, true);
  // Only the low word is kept: 4000h * 4 = 10000h stores 0.
  reg16(o.reg) = uint16_t(p.value);
  regs.flags = p.flags;
}

// D0/D1 by 1, D2/D3 by CL, C0/C1 by imm8; the count is masked to five bits as on the 80186 on.
inline void Cpu::op_shift(uint8_t op) {
  const Operand o = decode_modrm();
  unsigned count = 1;
  // The mask leaves only bits of CL, so CH has no influence; CL = 21h shifts by 1.
  if (op == 0xD2 || op == 0xD3) count = regs.cx & 0x1F;
  if (op == 0xC0 || op == 0xC1) count = fetch8() & 0x1F;
  if (o.reg == 2 || o.reg == 3) cycles_ += cost::profile.shift_rotate_through_carry;
  const auto apply = [&]<class T>(T) __attribute__((always_inline)) {
    const auto r = alu::shift<T>(o.reg, regs.flags, get<T>(o), count);
    // The operand is written back even when the masked count is 0.
    set<T>(o, r.value);
    regs.flags = r.flags;
  };
  if (op & 1) return apply(uint16_t{});
  apply(uint8_t{});
}

inline void Cpu::op_cbw_cwd(uint8_t op) {
  if (op == 0x98) {
    // AL's sign fills AH: AL = 80h gives AX = FF80h.
    regs.ax = uint16_t(int16_t(int8_t(regs.ax)));
  } else {
    regs.dx = (regs.ax & 0x8000) ? 0xFFFF : 0;
  }
}

}  // namespace pc

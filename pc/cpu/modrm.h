#pragma once
// ModRM decoding: the 24 memory addressing modes (eight base/index combinations, each with no,
// byte or word displacement, where mod 00 rm 110 is a plain 16-bit address) and the register
// form. Inline and branch-light, as nearly every instruction of the show's loops decodes one.
#include "pc/cpu/cost.h"
#include "pc/cpu/operands.h"

namespace pc {

// Always inlined: returned through memory the operand costs a store-forwarding stall.
[[gnu::always_inline]] inline Cpu::Operand Cpu::decode_modrm() {
  // rm: BX+SI, BX+DI, BP+SI, BP+DI, SI, DI, BP, BX. The second register is masked off for 4-7.
  static constexpr uint16_t Regs::*first[8] = {&Regs::bx, &Regs::bx, &Regs::bp, &Regs::bp,
                                               &Regs::si, &Regs::di, &Regs::bp, &Regs::bx};
  static constexpr uint16_t Regs::*second[8] = {&Regs::si, &Regs::di, &Regs::si, &Regs::di,
                                                &Regs::si, &Regs::si, &Regs::si, &Regs::si};
  static constexpr uint16_t second_mask[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0};
  static constexpr bool bp_based[8] = {false, false, true, true, false, false, true, false};

  const uint8_t modrm = fetch8();
  Operand o;
  o.reg = (modrm >> 3) & 7;
  o.rm = modrm & 7;
  const unsigned mod = modrm >> 6;
  if (mod == 3) return o;

  o.is_memory = true;
  cycles_ = cost::profile.by_opcode[opcode_].mem;
  uint16_t offset;
  bool on_stack;
  if (mod == 0 && o.rm == 6) {
    offset = fetch16();
    on_stack = false;
  } else {
    offset = uint16_t(regs.*first[o.rm] + (regs.*second[o.rm] & second_mask[o.rm]));
    on_stack = bp_based[o.rm];
    if (mod == 1) offset = uint16_t(offset + int8_t(fetch8()));
    if (mod == 2) offset = uint16_t(offset + fetch16());
  }
  o.offset = offset;
  o.base = on_stack ? stack_base() : data_base();
  return o;
}

}  // namespace pc

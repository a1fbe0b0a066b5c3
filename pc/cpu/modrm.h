#pragma once
// ModRM decoding for the generic path: the 24 memory addressing modes (the eight base/index
// combinations of isa.h, each with no, byte or word displacement, where mod 00 rm 110 is a plain
// 16-bit address) and the register form. Inline and branch-light, as nearly every instruction
// of the show's loops decodes one.
#include "pc/cpu/cost.h"
#include "pc/cpu/isa.h"
#include "pc/cpu/operands.h"

namespace pc {

// Always inlined: returned through memory the operand costs a store-forwarding stall.
[[gnu::always_inline]] inline Cpu::Operand Cpu::decode_modrm() {
  // The addressing forms of isa.h: the first register, and the second masked off where a form
  // has one only. Function-local arrays written out element by element: made at namespace scope,
  // GCC laid out the flattened generic path otherwise, and it ran the whole show slower.
  constexpr auto first_of = [](unsigned rm) { return gpr_by_number[isa::address_forms[rm].base]; };
  constexpr auto second_of = [](unsigned rm) {
    const uint8_t index = isa::address_forms[rm].index;
    return index == isa::no_register ? &Regs::si : gpr_by_number[index];
  };
  constexpr auto mask_of = [](unsigned rm) {
    return uint16_t(isa::address_forms[rm].index == isa::no_register ? 0 : 0xFFFF);
  };
  constexpr auto bp_of = [](unsigned rm) { return isa::address_forms[rm].seg == isa::seg_ss; };
  static constexpr uint16_t Regs::*first[8] = {first_of(0), first_of(1), first_of(2), first_of(3),
                                               first_of(4), first_of(5), first_of(6), first_of(7)};
  static constexpr uint16_t Regs::*second[8] = {second_of(0), second_of(1), second_of(2),
                                                second_of(3), second_of(4), second_of(5),
                                                second_of(6), second_of(7)};
  static constexpr uint16_t second_mask[8] = {mask_of(0), mask_of(1), mask_of(2), mask_of(3),
                                              mask_of(4), mask_of(5), mask_of(6), mask_of(7)};
  static constexpr bool bp_based[8] = {bp_of(0), bp_of(1), bp_of(2), bp_of(3),
                                       bp_of(4), bp_of(5), bp_of(6), bp_of(7)};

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

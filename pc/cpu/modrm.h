#pragma once
// ModRM decoding for the generic path: the 24 memory addressing modes (eight base/index
// combinations of isa.h, each with no, byte or word displacement, where mod 00 rm 110 is a plain
// 16-bit address) and the register form. Inline and branch-light, as nearly every instruction
// of the show's loops decodes one.
#include "pc/cpu/cost.h"
#include "pc/cpu/isa.h"
#include "pc/cpu/operands.h"

namespace pc {

namespace addressing {

// The addressing forms (isa.h) as the decoder adds them up: the first register, and the second
// masked off where a form has one only.
template <class T, class F>
constexpr std::array<T, 8> by_form(F f) {
  std::array<T, 8> t{};
  for (unsigned rm = 0; rm < 8; ++rm) t[rm] = f(isa::address_forms[rm]);
  return t;
}
inline constexpr auto first =
    by_form<uint16_t Regs::*>([](const isa::AddressForm& a) { return gpr_by_number[a.base]; });
inline constexpr auto second = by_form<uint16_t Regs::*>([](const isa::AddressForm& a) {
  return a.index == isa::no_register ? &Regs::si : gpr_by_number[a.index];
});
inline constexpr auto second_mask = by_form<uint16_t>(
    [](const isa::AddressForm& a) { return uint16_t(a.index == isa::no_register ? 0 : 0xFFFF); });
inline constexpr auto bp_based =
    by_form<bool>([](const isa::AddressForm& a) { return a.seg == isa::seg_ss; });

}  // namespace addressing

// Always inlined: returned through memory the operand costs a store-forwarding stall.
[[gnu::always_inline]] inline Cpu::Operand Cpu::decode_modrm() {
  using addressing::bp_based, addressing::first, addressing::second, addressing::second_mask;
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

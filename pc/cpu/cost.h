#pragma once
// The interpreter's cost table: the cycles of every opcode and group entry as compact arrays,
// made at compile time from the instruction set's description (isa.h), and how long a cycle is.
#include <array>
#include <cstdint>

#include "pc/clock.h"
#include "pc/cpu/isa.h"

namespace pc::cost {

constexpr Nanos ns_per_cycle = 30;  // 33.3 MHz

using isa::Costs;

struct Profile {
  std::array<Costs, 256> by_opcode{};
  std::array<Costs, 8> group_f6{};  // F6 by the reg field: TEST NOT NEG MUL IMUL DIV IDIV
  std::array<Costs, 8> group_f7{};
  std::array<Costs, 8> group_ff{};           // INC DEC CALL CALLF JMP JMPF PUSH
  uint8_t branch_taken = 0;                  // added to a conditional branch or loop that is taken
  uint8_t shift_rotate_through_carry = 0;    // RCL/RCR on top of a plain rotate
  std::array<uint8_t, 256> rep_iteration{};  // per repetition of a REP string instruction
  uint8_t rep_start = 0;
};

constexpr Profile make_profile() {
  Profile p;
  for (unsigned op = 0; op < 256; ++op) {
    p.by_opcode[op] = isa::table.opcodes[op].cost;
    p.rep_iteration[op] = isa::table.opcodes[op].rep;
  }
  // The handlers of F6, F7 and FF charge their group entry's cycles, those of the shifts the
  // plain rotate's and, for RCL and RCR, the difference.
  for (unsigned n = 0; n < 8; ++n) {
    p.group_f6[n] = isa::form_of(0xF6, n).cost;
    p.group_f7[n] = isa::form_of(0xF7, n).cost;
    p.group_ff[n] = isa::form_of(0xFF, n).cost;
  }
  p.shift_rotate_through_carry = uint8_t(isa::form_of(0xD0, 2).cost.reg - p.by_opcode[0xD0].reg);
  p.branch_taken = isa::branch_taken;
  p.rep_start = isa::rep_start;
  return p;
}

inline constexpr Profile profile = make_profile();

// What the handlers' way of charging takes for granted of the description.
constexpr bool handlers_charge_as_described() {
  for (unsigned op : {0xF6, 0xF7, 0xFF})
    if (profile.by_opcode[op].reg != 0 || profile.by_opcode[op].mem != 0) return false;
  for (unsigned op : {0xC0, 0xC1, 0xD0, 0xD1, 0xD2, 0xD3})
    for (unsigned n = 0; n < 8; ++n) {
      const uint8_t extra = n == 2 || n == 3 ? profile.shift_rotate_through_carry : 0;
      const Costs c = isa::form_of(uint8_t(op), n).cost;
      if (c.reg != profile.by_opcode[op].reg + extra || c.mem != profile.by_opcode[op].mem + extra)
        return false;
    }
  for (const isa::Form& f : isa::table.near_jcc)
    if (f.cost.reg != profile.by_opcode[isa::two_byte_escape].reg) return false;
  for (unsigned op = 0; op < 256; ++op) {
    const isa::Form& f = isa::table.opcodes[op];
    if (!f.group || op == 0xF6 || op == 0xF7 || op == 0xFF || f.family == isa::Family::shift)
      continue;
    for (unsigned n = 0; n < 8; ++n) {
      const isa::Form& g = isa::form_of(uint8_t(op), n);
      if (g.valid() && (g.cost.reg != f.cost.reg || g.cost.mem != f.cost.mem)) return false;
    }
  }
  return true;
}
static_assert(handlers_charge_as_described());

}  // namespace pc::cost

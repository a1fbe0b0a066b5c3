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

}  // namespace pc::cost

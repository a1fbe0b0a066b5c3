#pragma once
// The real-mode register file and the FLAGS bits: what the CPU runs on, and what the program's
// C library hands to and takes back from machine code.
#include <cstdint>

namespace pc {

enum Flag : uint16_t {
  CF = 0x0001,
  PF = 0x0004,
  AF = 0x0010,
  ZF = 0x0040,
  SF = 0x0080,
  TF = 0x0100,
  IF = 0x0200,
  DF = 0x0400,
  OF = 0x0800,
};

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0;
  uint16_t ip = 0;
  uint16_t flags = 0x0002;  // bit 1 always reads 1
};

// The general registers by the numbers the instruction encoding gives them.
inline constexpr uint16_t Regs::*gpr_by_number[8] = {&Regs::ax, &Regs::cx, &Regs::dx, &Regs::bx,
                                                     &Regs::sp, &Regs::bp, &Regs::si, &Regs::di};

}  // namespace pc

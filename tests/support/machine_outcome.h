#pragma once
// What a run left in a machine, to compare two runs of the same scenario (the two CPU engines):
// RAM, video memory, the CPU's registers, the clock and the instructions run.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace test_support {

struct MachineOutcome {
  std::vector<uint8_t> ram, planes;
  pc::Regs regs;
  pc::Nanos now = 0;
  uint64_t instructions = 0;
  uint64_t translated = 0;  // of them, run in translated regions (not compared)
};

inline MachineOutcome outcome_of(const pc::Machine& m) {
  MachineOutcome o;
  o.ram.assign(m.memory.ram(), m.memory.ram() + pc::Memory::size);
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t at = 0; at < 0x10000; ++at)
      o.planes.push_back(m.vga.plane_byte(plane, uint16_t(at)));
  o.regs = m.cpu.regs;
  o.now = m.clock.now();
  o.instructions = m.cpu.instructions_executed();
  o.translated = m.cpu.translator_stats().instructions;
  return o;
}

// The first difference of each kind, or empty.
inline std::string differences(const MachineOutcome& a, const MachineOutcome& b) {
  std::string diff;
  char text[80];
  const auto first = [&](const char* what, const std::vector<uint8_t>& x,
                         const std::vector<uint8_t>& y) {
    for (size_t at = 0; at < x.size(); ++at)
      if (x[at] != y[at]) {
        std::snprintf(text, sizeof text, " %s %05zX %02X/%02X", what, at, x[at], y[at]);
        diff += text;
        return;
      }
  };
  first("ram", a.ram, b.ram);
  first("plane byte", a.planes, b.planes);
  const uint16_t pc::Regs::*regs[] = {&pc::Regs::ax, &pc::Regs::bx,   &pc::Regs::cx, &pc::Regs::dx,
                                      &pc::Regs::si, &pc::Regs::di,   &pc::Regs::bp, &pc::Regs::sp,
                                      &pc::Regs::cs, &pc::Regs::ds,   &pc::Regs::es, &pc::Regs::ss,
                                      &pc::Regs::ip, &pc::Regs::flags};
  for (auto r : regs)
    if (a.regs.*r != b.regs.*r) {
      std::snprintf(text, sizeof text, " register %04X/%04X", a.regs.*r, b.regs.*r);
      diff += text;
    }
  if (a.now != b.now) diff += " clock " + std::to_string(a.now) + "/" + std::to_string(b.now);
  if (a.instructions != b.instructions)
    diff +=
        " instructions " + std::to_string(a.instructions) + "/" + std::to_string(b.instructions);
  return diff;
}

}  // namespace test_support

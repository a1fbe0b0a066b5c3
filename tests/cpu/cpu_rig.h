#pragma once
// A CPU on plain RAM, with code run by a far call from C++.
#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu/cpu.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "tests/support/engine_compare.h"

namespace pc::test {

using Bytes = std::vector<uint8_t>;
using test_support::case_and_engine;
using test_support::engine_name;

struct CpuRig {
  static constexpr uint16_t code_seg = 0x2000;
  static constexpr uint16_t stack_seg = 0x3000;
  static constexpr uint16_t data_seg = 0x4000;
  static constexpr uint16_t extra_seg = 0x5000;

  Memory memory;
  PortBus ports;
  Clock clock;
  Cpu cpu{memory, ports, clock};

  CpuRig() {
    cpu.regs.ss = stack_seg;
    cpu.regs.sp = 0xFFF0;
    cpu.regs.ds = data_seg;
    cpu.regs.es = extra_seg;
  }

  explicit CpuRig(const test_support::Engine& engine) : CpuRig() { engine.select(cpu); }

  void load(uint16_t seg, uint16_t off, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      memory.write8(FarPtr{uint16_t(off + i), seg}, bytes[i]);
  }
  // Runs `code` followed by RETF at code_seg:0000.
  void run(Bytes code) {
    code.push_back(0xCB);
    load(code_seg, 0, code);
    cpu.call_far({0, code_seg});
  }
  uint8_t byte_at(uint16_t seg, uint16_t off) const { return memory.read8(FarPtr{off, seg}); }
  uint16_t word_at(uint16_t seg, uint16_t off) const { return memory.read16(FarPtr{off, seg}); }
};

// An event at a time the test sets, so a run of random code that loops is cut off there.
struct Deadline : EventSource {
  Nanos at = never;
  Nanos next_event() const override { return at; }
  void on_event(Nanos) override {}
};

// An event every `period` ns from `next` on, which cuts runs at boundaries anywhere in the code
// (and a translated region short of them).
struct Ticks : EventSource {
  Nanos next = never, period = 0;
  Nanos next_event() const override { return next; }
  void on_event(Nanos at) override { next = at + period; }
  void start(const Clock& clock, Nanos every) {
    period = every;
    next = clock.now() + every;
  }
};

}  // namespace pc::test

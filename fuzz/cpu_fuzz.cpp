// The interpreter alone on random code: a CPU on plain RAM with the ports unanswered, the code
// anywhere in its segment, across the segment's end or in the video window (plain RAM here).
// Every engine runs each case and must end alike.
#include <cstddef>
#include <cstdint>

#include "fuzz/code_case.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

// Ends a run at its time limit: an event the CPU stops at, and the boundary hook gives up.
struct Deadline : pc::EventSource {
  pc::Nanos at = pc::never;
  pc::Nanos next_event() const override { return at; }
  void on_event(pc::Nanos) override {}
};

fuzz::Outcome run(const fuzz::CodeCase& c, const test_support::Engine& engine) {
  Deadline deadline;  // outlives the clock that knows it
  pc::Memory memory;
  pc::PortBus ports;
  pc::Clock clock;
  pc::Cpu cpu(memory, ports, clock);
  engine.select(cpu);
  deadline.at = fuzz::time_per_case;
  clock.add_source(&deadline);
  cpu.set_boundary_hook([&] {
    if (clock.now() >= deadline.at) throw fuzz::OutOfTime{};
  });
  fuzz::place_code(c, [&memory](pc::FarPtr at, uint8_t b) { memory.write8(at, b); });
  cpu.regs = c.regs;
  fuzz::Outcome o;
  try {
    cpu.call_far({c.regs.ip, c.regs.cs});
    o.end = "returned";
  } catch (const pc::CpuError& e) {
    o.end = e.what();
  } catch (const fuzz::OutOfTime&) {
    o.end = "out of time";
  }
  if (cpu.running()) std::abort();  // a run that ended must have unwound
  o.state = test_support::snapshot(cpu, memory, clock);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::CodeCase c = fuzz::code_case(data, size);
  fuzz::compare_engines([&c](const test_support::Engine& engine) { return run(c, engine); });
  return 0;
}

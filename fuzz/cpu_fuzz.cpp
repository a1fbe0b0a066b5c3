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
  const std::string end = fuzz::call_case(cpu, c);
  return {end, test_support::snapshot(cpu, memory, clock)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_on_every_engine(data, size, run);
}

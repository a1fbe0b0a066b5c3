// The interpreter on random code inside the whole machine: the BIOS's handlers and interrupt
// vectors, the timer, the VGA (the video window is its planes), the sound card, DMA and
// interrupt controllers all answer what the code does. Every engine runs each case and must end
// alike.
#include <cstddef>
#include <cstdint>

#include "fuzz/code_case.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/machine.h"

namespace {

// The time limit as a clock event: it throws from inside the machine's event run, which
// unwinds the CPU as any fault does.
struct Deadline : pc::EventSource {
  pc::Nanos at = pc::never;
  pc::Nanos next_event() const override { return at; }
  void on_event(pc::Nanos) override { throw fuzz::OutOfTime{}; }
};

fuzz::Outcome run(const fuzz::CodeCase& c, const test_support::Engine& engine) {
  Deadline deadline;  // outlives the machine whose clock knows it
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  engine.select(machine.cpu);
  if (c.graphics) set_mode13h();
  deadline.at = machine.clock.now() + fuzz::time_per_case;
  machine.clock.add_source(&deadline);
  fuzz::place_code(c, [&machine](pc::FarPtr at, uint8_t b) { machine.memory.write8(at, b); });
  const std::string end = fuzz::call_case(machine.cpu, c);
  return {end, test_support::snapshot(machine)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_on_every_engine(data, size, run);
}

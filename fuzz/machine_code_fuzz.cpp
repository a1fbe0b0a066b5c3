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

// Past the interrupt vectors and the BIOS's data: nothing of the show runs here, so its data
// segment and heap are free too.
constexpr uint32_t first_free = 0x500;

// One engine's machine, kept from case to case and reset after each: the code may leave any
// device in any state.
class Rig {
 public:
  explicit Rig(const test_support::Engine& engine) : engine_(engine), machine_(config()) {}

  void run(const fuzz::CodeCase& c, fuzz::Outcome& out) {
    pc::Machine& m = machine_;
    const pc::MachineBinding bound(m);
    engine_.select(m.cpu);
    if (c.graphics) set_mode13h();
    events_.add_to(m.clock);
    fuzz::fill_free_memory(m.memory, first_free, pc::Memory::video_base);
    fuzz::place_code(c, [&m](pc::FarPtr at, uint8_t b) { m.memory.write8(at, b); });
    out.end = fuzz::call_twice(m.cpu, m.clock, events_, c);
    out.state = test_support::view(m.cpu, m.memory, m.clock, &m.vga);
  }
  void put_back() { machine_.reset(); }

 private:
  static pc::MachineConfig config() {
    pc::MachineConfig config;
    config.engine = pc::CpuEngine::interpreter;  // the engine's own choice follows
    return config;
  }

  fuzz::RunEvents events_;  // outlives the machine whose clock knows it
  const test_support::Engine& engine_;
  pc::Machine machine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_on_every_engine<Rig>(data, size);
}

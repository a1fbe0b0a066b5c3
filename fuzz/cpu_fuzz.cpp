// The interpreter alone on random code: a CPU on plain RAM with the ports unanswered, the code
// anywhere in its segment, across the segment's end or in the video window (plain RAM here).
// Every engine runs each case and must end alike, meeting its clock events at the same
// boundaries.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/code_case.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

// One engine's CPU; its memory is kept from case to case, the CPU and its clock are made for
// each.
class Rig {
 public:
  explicit Rig(const test_support::Engine& engine) : engine_(engine) {}

  void run(const fuzz::CodeCase& c, fuzz::Outcome& out) {
    fuzz::fill_free_memory(memory_, 0, pc::Memory::size);
    clock_.emplace();
    events_.add_to(*clock_);
    cpu_.emplace(memory_, ports_, *clock_);
    engine_.select(*cpu_);
    boundaries_ = 0;
    cpu_->set_boundary_hook([this] {
      // Where each event came, folded into one number.
      const uint64_t at =
          uint64_t(clock_->now()) << 20 ^ uint64_t(cpu_->regs.cs) << 16 ^ cpu_->regs.ip;
      boundaries_ = (boundaries_ ^ at) * 0x100000001B3ull;
      clock_->run_due();
    });
    fuzz::place_code(c, [this](pc::FarPtr at, uint8_t b) { memory_.write8(at, b); });
    out.end = fuzz::call_twice(*cpu_, *clock_, events_, c);
    out.end += " boundaries " + std::to_string(boundaries_);
    out.state = test_support::view(*cpu_, memory_, *clock_);
  }
  // Gone before the next case changes its memory behind its back; and what a case allocates
  // is freed within it, as the fuzzer's leak check expects.
  void put_back() {
    cpu_.reset();
    clock_.reset();
  }

 private:
  const test_support::Engine& engine_;
  fuzz::RunEvents events_;  // outlives the clock that knows it
  pc::Memory memory_;
  pc::PortBus ports_;
  std::optional<pc::Clock> clock_;
  std::optional<pc::Cpu> cpu_;
  uint64_t boundaries_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_on_every_engine<Rig>(data, size);
}

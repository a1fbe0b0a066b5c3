#pragma once
// The real-mode x86 interpreter (8086/80186 subset the show's machine code needs).
// Every instruction byte is fetched from emulated memory as it executes, so code that was just
// written or patched runs as written. Each instruction charges its cost to the clock; at
// instruction boundaries the CPU lets the machine run due events and take interrupts.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/far_ptr.h"
#include "pc/memory.h"
#include "pc/ports.h"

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

// An opcode outside the implemented set, or a trap to an unknown native function.
class CpuError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Cpu {
 public:
  using Native = std::function<void()>;
  enum class StubReturn { far_return, interrupt_return };

  Cpu(Memory& memory, PortBus& ports, Clock& clock);

  Regs regs;

  // Called at an instruction boundary whenever the clock has an event due or poll_interrupts()
  // was asked for; the machine runs its events there and may call take_interrupt().
  void set_boundary_hook(std::function<void()> hook) { boundary_hook_ = std::move(hook); }
  void poll_interrupts() { poll_ = true; }

  // Native bridge: writes a stub (trap opcode, function number, then RETF or IRET) into the
  // BIOS ROM area and returns its far address. Executing the stub calls `fn`.
  FarPtr add_native(Native fn, StubReturn kind);

  // Entry from C++: pushes a far return address into a stub that ends the run, jumps to
  // `target` and interprets until that return is taken. Registers are as the caller set them.
  void call_far(FarPtr target);
  // Entry from C++ as hardware does it: pushes FLAGS, CS, IP (a stub that ends the run), clears
  // IF and TF, jumps through the IVT and interprets until the handler's IRET.
  void interrupt(uint8_t vector);
  // At an instruction boundary while running: push FLAGS, CS, IP and go on in the handler.
  void take_interrupt(uint8_t vector);

  bool running() const { return depth_ > 0; }
  bool interrupts_enabled() const { return regs.flags & IF; }
  uint64_t instructions_executed() const { return executed_; }

 private:
  void run();  // until the exit stub of this nesting level is reached
  // ... decoder state and helpers are private to the interpreter.

  Memory& mem_;
  PortBus& ports_;
  Clock& clock_;
  std::function<void()> boundary_hook_;
  std::vector<Native> natives_;
  bool poll_ = false;
  int depth_ = 0;
  uint64_t executed_ = 0;
};

}  // namespace pc

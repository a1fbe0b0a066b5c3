#pragma once
// The emulated PC: it owns every device and wires them to the buses and the clock. The show's
// code (the C-library layer, clib.h, and the data-segment views) acts on the machine a
// MachineBinding binds.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/cpu/cpu.h"
#include "pc/dma.h"
#include "pc/dos.h"
#include "pc/far_heap.h"
#include "pc/host_sink.h"
#include "pc/memory.h"
#include "pc/memory_map.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/sb/dsp.h"
#include "pc/vga/vga.h"

namespace pc {

// Virtual time charged for accesses the program makes from C++ (the CPU charges per instruction).
struct AccessCosts {
  Nanos ram = 60;     // a byte or word of conventional memory
  Nanos video = 250;  // a byte of the VGA window over the ISA bus
  Nanos port = 800;   // one I/O port access
};

struct MachineConfig {
  std::filesystem::path data_dir = ".";
  uint16_t heap_first_seg = memory_map::heap_first_seg;
  uint16_t heap_end_seg = memory_map::heap_end_seg;
  AccessCosts costs;
  // Where the translator cannot run, the interpreter does (Machine::engine_refused says why).
  CpuEngine engine = Cpu::default_engine();
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the show's code acts on: the one the innermost MachineBinding binds. Throws
  // std::logic_error when none is bound. Inline: the program's every far byte comes through here.
  static Machine& bound() {
    if (!bound_) [[unlikely]]
      nothing_bound();
    return *bound_;
  }

  Memory memory;
  Clock clock;
  PortBus ports;
  FarHeap heap;
  Cpu cpu;
  Vga vga;
  Pic pic;
  Dma dma;
  Dsp dsp;
  Bios bios;
  Dos dos;
  AccessCosts costs;

  // Puts the machine back as its configuration made it: RAM, the clock at 0, every device, the
  // far heap, the DOS files (closed), the native functions, the CPU's registers, counters and
  // engine, nothing cached or translated; a program cannot tell it from a machine just made.
  // It costs far less than making one (RAM and the video planes are cleared where they are),
  // so a harness running many programs keeps one machine. The front-end set with set_host and
  // the bindings stay. Never while the CPU or the clock's events run; a reset that runs out of
  // memory halfway ends the process, since the machine would be missing parts.
  void reset() noexcept;

  // Why the translator was asked for and is not running, or empty.
  const std::string& engine_refused() const { return engine_refused_; }

  // The front-end; the card's DAC output goes to it when it hears_dac(), else nowhere.
  void set_host(HostSink* host);
  HostSink& host() { return *host_; }

  // The program spent `cost` of virtual time touching the machine: runs whatever fell due and
  // takes a pending interrupt if the CPU's interrupt flag allows it. Accesses made from inside
  // an event (a front-end's frame callback reading song_pos, a test standing in for the sound
  // interrupt) are free and run nothing.
  void charge(Nanos cost) {
    if (charge_due(cost)) service();
  }
  // The same, leaving service() to the caller when this returns true (so that an access whose
  // charge runs nothing needs no call).
  [[nodiscard, gnu::always_inline]] bool charge_due(Nanos cost) {
    if (clock.running_events()) return false;
    clock.advance(cost);
    return clock.event_due() || irq_check_;
  }
  // How many accesses costing `cost` each the program can make before one of them has something
  // to run (an event falling due, an interrupt to look at): those can be made in one go and
  // charged together with charge_quiet(). Any number inside an event, where they are free.
  uint64_t quiet_accesses(Nanos cost) const {
    if (clock.running_events() || cost <= 0) return UINT64_MAX;
    if (irq_check_ || clock.event_due()) return 0;
    return uint64_t(clock.next_due() - clock.now() - 1) / uint64_t(cost);
  }
  // `n` accesses that quiet_accesses(cost) allowed.
  void charge_quiet(Nanos cost, uint64_t n) {
    if (!clock.running_events()) clock.advance(cost * Nanos(n));
  }
  // A busy-wait loop of the program found nothing changed: skip to the next event.
  void idle();
  // Runs due events and delivers interrupts; safe to call at any point of the foreground.
  void service();

 private:
  friend class MachineBinding;
  [[noreturn]] static void nothing_bound();
  void at_instruction_boundary();
  void wire();

  MachineConfig config_;
  static inline Machine* bound_ = nullptr;
  int bindings_ = 0;  // MachineBindings alive on this machine
  std::string engine_refused_;
  HostSink no_host_;
  HostSink* host_ = &no_host_;
  bool irq_check_ = false;
  bool at_boundary_ = false;
};

// Binds a machine for the show's code while it lives, and puts back the machine bound before it
// when it ends. Whoever runs show code on a machine binds it first:
//
//   pc::Machine machine(config);
//   pc::MachineBinding bound(machine);
//   show::main();
//
// Bindings end in the reverse order they began, and a machine outlives its bindings; either
// fault would leave the show's code acting on a machine that is gone, so it ends the process
// with a message instead.
class MachineBinding {
 public:
  explicit MachineBinding(Machine& machine);
  ~MachineBinding();
  MachineBinding(const MachineBinding&) = delete;
  MachineBinding& operator=(const MachineBinding&) = delete;

 private:
  Machine& machine_;
  MachineBinding* outer_;
};

}  // namespace pc

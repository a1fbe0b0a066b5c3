#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace pc {

namespace {

MachineBinding* innermost_binding = nullptr;

// A binding misused would leave the show's code on a machine that is gone, a reset misused one
// with its parts half made: no way on from here.
[[noreturn]] void internal_fault(const char* what) {
  std::fprintf(stderr, "tumka: internal error: %s\n", what);
  std::abort();
}

}  // namespace

Machine::Machine(const MachineConfig& config)
    : heap(config.heap_first_seg, config.heap_end_seg),
      cpu(memory, ports, clock),
      vga(clock),
      dma(memory),
      dsp(clock, dma, pic),
      bios(memory, clock),
      dos(config.data_dir),
      costs(config.costs),
      config_(config) {
  wire();
  cpu.set_engine(config.engine, &engine_refused_);
}

namespace {

// `part` made again where it is, as the constructor made it.
template <class Part, class... Args>
void remake(Part& part, Args&&... args) {
  std::destroy_at(&part);
  std::construct_at(&part, std::forward<Args>(args)...);
}

}  // namespace

void Machine::reset() noexcept {
  if (cpu.running() || clock.running_events()) internal_fault("a machine was reset while it ran");
  // In the constructor's order. The CPU goes first, before RAM is cleared: its cached and
  // translated code are of the RAM as it was.
  std::destroy_at(&cpu);
  memory.clear();
  remake(clock);
  ports.clear();
  remake(heap, config_.heap_first_seg, config_.heap_end_seg);
  std::construct_at(&cpu, memory, ports, clock);
  vga.reset();
  remake(pic);
  remake(dma, memory);
  remake(dsp, clock, dma, pic);
  remake(bios, memory, clock);
  remake(dos, config_.data_dir);
  costs = config_.costs;
  engine_refused_.clear();
  irq_check_ = at_boundary_ = false;
  wire();
  cpu.set_engine(config_.engine, &engine_refused_);
  set_host(host_);
}

Machine::~Machine() {
  if (bindings_ != 0) internal_fault("a machine was destroyed while bound for the show's code");
}

void Machine::nothing_bound() {
  throw std::logic_error("no emulated machine is bound for the show's code");
}

MachineBinding::MachineBinding(Machine& machine) : machine_(machine), outer_(innermost_binding) {
  ++machine_.bindings_;
  innermost_binding = this;
  Machine::bound_ = &machine_;
}

MachineBinding::~MachineBinding() {
  if (innermost_binding != this) internal_fault("machine bindings ended out of order");
  --machine_.bindings_;
  innermost_binding = outer_;
  Machine::bound_ = outer_ ? &outer_->machine_ : nullptr;
}

void Machine::wire() {
  memory.map_video(&vga);
  ports.map(Vga::first_port, Vga::last_port, &vga);
  ports.map(Pic::master_command, Pic::master_data, &pic);
  ports.map(Pic::slave_command, Pic::slave_data, &pic);
  ports.map(Dma::first_port, Dma::last_port, &dma);
  ports.map(Dma::first_page_port, Dma::last_page_port, &dma);
  ports.map(Dsp::base_port, Dsp::last_port, &dsp);
  clock.add_source(&vga);
  clock.add_source(&dsp);
  clock.add_source(&bios);
  // The DSP plays lazily: it catches up before anyone can see what it played or change what
  // it will play.
  vga.set_frame_listener([this](const FrameInfo& f) {
    dsp.catch_up(f.at);
    host_->frame(f);
  });
  dma.set_access_listener([this] { dsp.catch_up(clock.now()); });
  cpu.set_boundary_hook([this] { at_instruction_boundary(); });
  // A fresh stack in the top of the data segment, as a small-model DOS program has it.
  cpu.regs.ss = memory_map::data_seg;
  cpu.regs.sp = memory_map::stack_top;
  cpu.regs.ds = cpu.regs.es = memory_map::data_seg;
  cpu.regs.flags |= IF;
  bios.install(cpu, vga, ports);
}

void Machine::set_host(HostSink* host) {
  host_ = host ? host : &no_host_;
  if (!host_->hears_dac()) return dsp.set_output(nullptr);
  dsp.set_output([this](Nanos first, Nanos period, std::span<const uint8_t> bytes) {
    host_->dac_bytes(first, period, bytes);
  });
}

void Machine::idle() {
  clock.advance_to(clock.next_due());
  service();
}

void Machine::at_instruction_boundary() {
  at_boundary_ = true;
  service();
  at_boundary_ = false;
}

void Machine::service() {
  clock.run_due();
  irq_check_ = false;
  if (!cpu.interrupts_enabled() || !pic.has_pending()) return;
  if (!cpu.running()) {
    cpu.interrupt(pic.acknowledge());
  } else if (at_boundary_) {
    cpu.take_interrupt(pic.acknowledge());
  } else {
    // Inside a native function the interpreted code called: take it at the next boundary.
    cpu.poll_interrupts();
    irq_check_ = true;
  }
}

}  // namespace pc

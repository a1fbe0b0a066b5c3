#pragma once
// One machine for many inputs of a harness, put back before each to the state it was made in: a
// machine made and torn down for every input would take most of the harness's time (its RAM,
// video memory and code buffer fresh from the allocator each time). Put back are its RAM
// (through the code watch, so no decoded or translated code goes stale), the far heap and the
// registers; left as they are, since a loader cannot tell, are the clock's time, the native
// stubs the inputs made and what the translator keeps. The machine is made afresh every so many
// inputs, and after an input that left a file open.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/machine.h"

namespace fuzz {

class ReusedMachine {
 public:
  explicit ReusedMachine(pc::MachineConfig config) : config_(std::move(config)) {}

  // Runs `input(machine)` on the machine, bound and as it was made.
  template <class Input>
  void run(Input input) {
    if (!machine_ || uses_ == max_uses) make();
    put_back();
    ++uses_;
    {
      pc::MachineBinding bound(*machine_);
      input(*machine_);
    }
    if (machine_->dos.open_files() != 0) machine_.reset();
  }

 private:
  // Native stubs take four bytes each of the BIOS segment; every input may add one.
  static constexpr int max_uses = 2000;

  void make() {
    machine_.reset();
    machine_ = std::make_unique<pc::Machine>(config_);
    const uint8_t* ram = machine_->memory.ram();
    ram_.assign(ram, ram + pc::Memory::size);
    regs_ = machine_->cpu.regs;
    heap_ = machine_->heap;
    uses_ = 0;
  }

  // The bytes that changed, written as the program would write them.
  void put_back() {
    pc::Memory& memory = machine_->memory;
    const uint8_t* ram = memory.ram();
    constexpr uint32_t chunk = 4096;
    for (uint32_t at = 0; at < pc::Memory::size; at += chunk) {
      if (pc::Memory::in_video_window(at) || std::memcmp(ram + at, ram_.data() + at, chunk) == 0)
        continue;
      for (uint32_t b = at; b < at + chunk; ++b)
        if (ram[b] != ram_[b]) memory.write8(b, ram_[b]);
    }
    machine_->cpu.regs = regs_;
    machine_->heap = heap_;
  }

  pc::MachineConfig config_;
  std::unique_ptr<pc::Machine> machine_;
  std::vector<uint8_t> ram_;
  pc::Regs regs_;
  pc::FarHeap heap_{0, 0};
  int uses_ = 0;
};

}  // namespace fuzz

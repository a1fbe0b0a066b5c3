#pragma once
// One machine for all the inputs of a harness: made and torn down for every input, a machine
// took most of a harness's time (its RAM, video memory and tables fresh from the allocator each
// time).
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/machine.h"

namespace fuzz {

// Runs `input(machine)` with the machine bound, then puts the machine back as it was made
// (pc::Machine::reset): every input meets a machine just made, so a finding replays alone as it
// ran, and what an input allocates is freed before it ends, as the fuzzer's leak check expects.
template <class Input>
void run_then_reset(pc::Machine& machine, Input input) {
  {
    pc::MachineBinding bound(machine);
    input(machine);
  }
  machine.reset();
}

// A machine whose translated code outlives the inputs, for a harness whose every input runs the
// same machine code (the module harness's mixer, which a reset would have translated anew each
// time: more than half of an input's time). After each input its RAM is put back as it was made
// (through the code watch, so nothing translated goes stale), with the far heap, the registers
// and the native functions (an input's are forgotten, their stubs' bytes being put back with
// RAM); the clock's time and what the translator keeps are left, which a loader cannot tell
// apart. It is reset every so many inputs, and after an input that left a DOS file open.
//
// `load_code` places the code every input places first, before the RAM is taken: putting it
// back leaves that code where it is (an input writes the same bytes over it, so it meets the
// RAM it would have met) rather than zeroing it for the next input to load and the translator
// to find anew.
class TranslationsKept {
 public:
  TranslationsKept(const pc::MachineConfig& config, void (*load_code)())
      : machine_(config), load_code_(load_code) {
    keep();
  }

  // Runs `input(machine)` with the machine bound, then puts it back. Put back after the input,
  // not before the next, what the input allocated (the far heap's records) is freed within it:
  // an input that ended with more allocations than the one before was run again by the
  // fuzzer's leak check.
  template <class Input>
  void run(Input input) {
    {
      pc::MachineBinding bound(machine_);
      input(machine_);
    }
    if (++uses_ == max_uses || machine_.dos.open_files() != 0) {
      machine_.reset();
      keep();
    } else {
      put_back();
    }
  }

 private:
  // The clock's time and the translator's regions grow from input to input.
  static constexpr int max_uses = 2000;

  void keep() {
    {
      pc::MachineBinding bound(machine_);
      load_code_();
    }
    const uint8_t* ram = machine_.memory.ram();
    ram_.assign(ram, ram + pc::Memory::size);
    regs_ = machine_.cpu.regs;
    natives_ = machine_.cpu.natives();
    heap_ = machine_.heap;
    uses_ = 0;
  }

  // The pieces that changed, written as the program would write them (the code watch hears of
  // each run of bytes that differ).
  void put_back() {
    pc::Memory& memory = machine_.memory;
    const uint8_t* ram = memory.ram();
    constexpr uint32_t chunk = 4096;
    for (uint32_t at = 0; at < pc::Memory::size; at += chunk)
      if (!pc::Memory::in_video_window(at) && std::memcmp(ram + at, ram_.data() + at, chunk) != 0)
        memory.write(at, ram_.data() + at, chunk);
    machine_.cpu.regs = regs_;
    // The functions an input added are forgotten within it too: the one of every sixteen
    // inputs that took a new block for them was run again by the leak check, and scanned for.
    machine_.cpu.forget_natives_after(natives_);
    machine_.heap = heap_;
  }

  pc::Machine machine_;
  void (*load_code_)();
  std::vector<uint8_t> ram_;
  pc::Regs regs_;
  size_t natives_ = 0;
  pc::FarHeap heap_{0, 0};
  int uses_ = 0;
};

}  // namespace fuzz

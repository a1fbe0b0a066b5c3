#pragma once
// What translated code reads and writes besides guest RAM, reached through one host register
// while a region runs: the guest registers (a segment's base is worked out from its register),
// the cycle budget, and the helper's word on whether the running region was just dropped.
#include <cstddef>
#include <cstdint>

#include "pc/cpu/cpu.h"

namespace pc::jit {

struct State {
  Regs regs;               // the guest registers while a region runs
  uint64_t limit = 0;      // `acc` must stay below this: cycles << acc_cycle_shift
  uint64_t acc = 0;        // at exit: cycles << acc_cycle_shift | instructions
  uint8_t* ram = nullptr;  // guest RAM, followed by the code page marks
  void* translator = nullptr;
  uint32_t dropped = 0;     // set by a helper: the running region's bytes were rewritten
  uint8_t out_of_time = 0;  // the region left at a check: an event falls due soon
  uint64_t stack = 0;       // the host stack pointer inside the region (for leaving from a helper)
  // How a byte stored in the video window lands (pc::VideoStores), set as a region starts:
  // the device's registers do not change while it runs. The piece that stores it (the planes,
  // chain-4's plane or a call to the device), and every plane, one masked off being a spare
  // 64 KiB that nothing reads, so the pieces store without a test. A region made in chain-4 or
  // with the planes stores inline instead (WindowStores), in chain-4 at
  // video_chain4_at[offset & 3] + offset (plane p's address less p).
  uint64_t video_store = 0;
  uint8_t* video_plane[4]{};
  uint64_t video_chain4_at[4]{};
};

// How bytes stored in the video window land where a region is made, when its code stores them
// inline: straight in chain-4's plane of the offset's low bits, or in every plane (the map mask
// leaving a spare for the others). Otherwise (by_piece) through the piece the state names.
enum class WindowStores : uint8_t { by_piece, chain4, planes };

// A region counts what it ran in one register: cycles in the high bits, instructions below.
constexpr unsigned acc_cycle_shift = 20;
constexpr uint64_t acc_instruction_mask = (uint64_t(1) << acc_cycle_shift) - 1;
// A region is entered with a budget of at most this many cycles, so that its instruction count
// never reaches the cycle bits (every instruction costs at least two).
constexpr uint64_t max_budget_cycles = uint64_t(1) << 19;

// Runs the instruction at CS:`ip` of `state->regs` with the interpreter, from inside a region.
// Returns nonzero when that dropped the running region.
using StepHelper = uint32_t (*)(State* state, uint32_t ip);
// Writes `value` at `offset` of the video window through the machine's memory.
using VideoHelper = void (*)(State* state, uint32_t offset, uint32_t value);

}  // namespace pc::jit

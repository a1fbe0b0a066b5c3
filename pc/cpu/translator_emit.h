#pragma once
// Host code for a planned region, and the few shared pieces every region jumps to.
//
// While a region runs, guest AX CX DX BX SP BP SI DI live in host RAX RCX RDX RBX R8 RBP RSI RDI
// (16-bit values, the upper bits zero), so the guest's byte registers are the host's AL..BH and
// MUL, CWD and the shifts by CL find their operands where the host instructions want them. R13
// holds the guest FLAGS, R12 what the region ran (cycles above, instructions below), R14 the guest
// RAM and R15 the State; R9-R11 are scratch. A memory access goes straight to RAM when it lies
// below the video window (and, for a store, on a page without code); anything else runs the
// whole instruction with the interpreter from inside the region.
#include <asmjit/x86.h>

#include <cstdint>

#include "pc/cpu/translator_plan.h"
#include "pc/cpu/translator_state.h"

namespace pc::jit {

// Host addresses of the shared pieces.
struct Thunks {
  uint64_t enter = 0;       // void enter(State*, const void* region): loads the registers, jumps in
  uint64_t exit = 0;        // where regions leave: stores the registers, returns from enter
  uint64_t step = 0;        // runs the instruction at IP r11w with the interpreter
  uint64_t step_flags = 0;  // the same, then the host flags as the guest's
  // Store r9b at offset r11d of the video window: to every plane, to chain-4's plane, or by a
  // call to the device. Regions call the one State::video_store names.
  uint64_t video_planes = 0, video_interleaved = 0, video_by_call = 0;
};

// Emits the shared pieces at the start of `code` (initialised at its run address); their
// addresses are known once `code` is relocated, from `labels_out`.
struct ThunkLabels {
  asmjit::Label enter, exit, step, step_flags, video_planes, video_interleaved, video_by_call;
};
ThunkLabels emit_thunks(asmjit::CodeHolder& code, StepHelper step, VideoHelper video);

// Emits `plan`'s region; the region is entered at the start of `code`. False when the assembler
// refused an instruction. With `window` other than by_piece (the video window's stores now) the
// region stores to the window inline so, and says in `stores_inline` whether it does (`window`)
// or not (by_piece): it may then run only while the window stores so.
bool emit_region(asmjit::CodeHolder& code, const Plan& plan, const Thunks& thunks,
                 WindowStores window, WindowStores& stores_inline);

}  // namespace pc::jit

#pragma once
// Guest memory from a region: the offset of a memory operand, the checks that send an access
// off its fast path (past plain RAM, a word's wrap at offset FFFFh, a store onto a page with
// code), the byte stores to the video window that go through the video thunk, and the slow
// path, where the interpreter runs the whole instruction from inside the region.
#include <functional>

#include "pc/cpu/translator_emit_context.h"

namespace pc::jit::emit {

// A memory operand's 16-bit offset: known here, or computed into a register.
struct Offset {
  bool constant = false;
  uint16_t value = 0;
  Gp in;  // when valid, a guest register that holds it (and was not copied)
};

// A prepared access: the host operand, or none when the access always leaves the fast path.
// Where it is (`linear`, or `index` plus `base`) serves a store to the video window.
struct Access {
  bool always_slow = false;
  Mem mem;
  bool constant = false;
  uint32_t linear = 0, base = 0;
  Gp index;
  bool to_video = false;  // the check may go to the video store
};

// The slow path of the current instruction: the interpreter runs it, then the region goes on
// at `resume` (or leaves, for a transfer whose target the interpreter set), unless the run
// rewrote the region's own bytes.
struct SlowPath {
  Label slow, resume;
};

class MemoryAccess {
 public:
  explicit MemoryAccess(Emission& e) : e_(e), a_(e.a), p_(e.plan) {}

  // `then` is emitted before going on (what the fast path also did past the instruction).
  SlowPath slow_path(bool leaves = false, std::function<void()> then = {});
  // The step thunk leaves the region itself when the instruction rewrote it, taking `rest`
  // (the block's instructions after it, counted at the block's start) back off the count.
  void call_step(uint16_t ip, uint32_t rest, bool restores_host_flags);

  // The offset of the r/m memory operand into `r`, or a constant, or (`may_stay`) the one
  // register it is.
  Offset ea_offset(const Insn& in, const Gp& r, bool may_stay = false);
  // The r/m memory operand's offset as one host address, for LEA.
  static Mem lea_address(const Insn& in);
  // Checks an access of `word ? 2 : 1` bytes at `off` in segment `seg` and returns its host
  // operand: plain RAM below the video window, without a word's wrap at offset FFFFh and, for a
  // store, on a page without code. Otherwise it jumps to `slow`, or for an address past plain
  // RAM to `video` where a byte store has one. `r` holds a computed offset and afterwards what
  // the operand indexes with; R11 is scratch.
  Access prepare(Offset off, const Gp& r, uint8_t seg, bool word, bool store, Label slow,
                 const Label* video = nullptr);
  // The r/m memory operand. The address may stay in the register it is in unless the
  // instruction swaps that register's halves for a byte operand.
  Access rm_access(const Insn& in, bool store, Label slow, const Label* video = nullptr);
  // The stack word a push writes: offset SP - 2 into `r`; the word a pop reads.
  Access push_access(const Gp& r, Label slow);
  Access pop_access(const Gp& r, Label slow);

  // The video store of a byte store whose check found its address past plain RAM: in the
  // window, the video thunk stores `value()` (into R9B; it may use R9) and the region goes on at
  // `resume`; anywhere else the slow path runs the instruction.
  template <class Value>
  void video_store(Label video, const Access& at, Label slow, Label resume, Value value) {
    e_.cold([this, video, at, slow, resume, value] {
      a_.bind(video);
      if (at.constant) {
        a_.mov(x86::r11d, at.linear - Memory::video_base);
      } else {
        a_.lea(x86::r11d, x86::ptr(at.index.r64(), int32_t(at.base - Memory::video_base)));
      }
      a_.cmp(x86::r11d, 0xFFFF);
      a_.ja(slow);
      video_byte(value());
      a_.jmp(resume);
    });
  }

 private:
  // A store of the current instruction whose page marks the code checks.
  bool checked(bool store) const { return store && !p_.unchecked_store[e_.index]; }
  // The page mark of linear address r + disp (and of the next page, for a word) is clear.
  void mark_check(const Gp& r, int32_t disp, uint32_t size, Label slow);
  // `v` into R9B and the video thunk called.
  void video_byte(const Operand& v);

  Emission& e_;
  x86::Assembler& a_;
  const Plan& p_;
};

}  // namespace pc::jit::emit

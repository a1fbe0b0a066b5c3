#pragma once
// Guest memory from a region: the offset of a memory operand, the checks that send an access
// off its fast path (past plain RAM, a word's wrap at offset FFFFh, a store onto a page with
// code), the byte stores to the video window that go through the video thunk, and the slow
// path, where the interpreter runs the whole instruction from inside the region.
#include "pc/cpu/translator_emit_context.h"

namespace pc::jit::emit {

// A memory operand's 16-bit offset: known here, or computed into a register.
struct Offset {
  bool constant = false;
  uint16_t value = 0;
  Gp in;  // when valid, a guest register that holds it (and was not copied)
};

// Where an access goes, as far as the emitter knows.
enum class Place : uint8_t {
  ram,    // `mem`, once the checks emitted have passed
  video,  // a byte stored to the video window, always (known segment and offset range)
  slow,   // never plain: the code jumps to the slow path
};

// A prepared access. The place in the video window (for `Place::video`, or where a check found
// the address past plain RAM) is `linear`, or `index` plus `base`; `bounded` when that is
// always within the window's first 64 KiB, where the video thunk stores.
struct Access {
  Place place = Place::ram;
  Mem mem;
  bool constant = false;
  uint32_t linear = 0, base = 0;
  Gp index;
  bool bounded = false;
  Label video;  // valid: a check jumps here with an address past plain RAM

  bool ram() const { return place == Place::ram; }
};

// The slow path of the current instruction: the interpreter runs it, then the region goes on
// at `resume()` (or leaves, for a transfer whose target the interpreter set), unless the run
// rewrote the region's own bytes. Its labels are made when first asked for, and its code only
// when something jumps to it: most accesses are proven plain where they are emitted.
class SlowPath {
 public:
  explicit SlowPath(Emission& e, bool leaves = false)
      : e_(e),
        ip_(e.insn().ip),
        rest_(e.rest_of_block()),
        restores_flags_(e.insn().defines != 0),
        leaves_(leaves) {}

  Label entry() {
    if (!entry_.isValid()) entry_ = e_.a.newLabel();
    return entry_;
  }
  Label resume() {
    if (!resume_.isValid()) resume_ = e_.a.newLabel();
    return resume_;
  }

 private:
  friend class MemoryAccess;
  Emission& e_;
  uint16_t ip_;
  uint32_t rest_;
  bool restores_flags_;  // the instruction defines flags: the host flags are loaded after it
  bool leaves_;
  Label entry_, resume_;
};

class MemoryAccess {
 public:
  explicit MemoryAccess(Emission& e) : e_(e), a_(e.a), p_(e.plan) {}

  // The instruction's end on the main line, where its slow path goes on; the slow path's code,
  // when something jumps to it, with what `then` emits after the interpreter's step (what the
  // fast path also did past the instruction).
  template <class Then>
  void finish(SlowPath& sp, Then then) {
    if (sp.entry_.isValid() && !sp.leaves_) sp.resume();
    if (sp.resume_.isValid()) {
      a_.bind(sp.resume_);
      e_.forget_base_in_r11();  // the slow path comes back here with R11 spent
    }
    if (!sp.entry_.isValid()) return;
    e_.cold([&] {
      a_.bind(sp.entry_);
      call_step(sp.ip_, sp.rest_, sp.restores_flags_);
      then();
      sp.leaves_ ? e_.jmp(e_.thunks.exit) : void(a_.jmp(sp.resume_));
    });
  }
  void finish(SlowPath& sp) {
    finish(sp, [] {});
  }
  // The step thunk leaves the region itself when the instruction rewrote it, taking `rest`
  // (the block's instructions after it, counted at the block's start) back off the count.
  void call_step(uint16_t ip, uint32_t rest, bool restores_host_flags);

  // The offset of the r/m memory operand into `r`, or a constant, or (`may_stay`) the one
  // register it is.
  Offset ea_offset(const Insn& in, const Gp& r, bool may_stay = false);
  // The r/m memory operand's offset as one host address, for LEA.
  static Mem lea_address(const Insn& in);
  // Checks an access of `word ? 2 : 1` bytes at `off` in segment `seg` and returns where it
  // goes: plain RAM below the video window, without a word's wrap at offset FFFFh and, for a
  // store, on a page without code. Otherwise it goes to the slow path, or, for a byte store to
  // the video window (`video`), to the video store. `r` holds a computed offset and afterwards
  // what the operand indexes with; R11 is scratch, or (`base_in_r11`) holds the segment's base.
  Access prepare(Offset off, const Gp& r, uint8_t seg, bool word, bool store, SlowPath& sp,
                 bool video = false, bool base_in_r11 = false);
  // The r/m memory operand. The address may stay in the register it is in unless the
  // instruction swaps that register's halves for a byte operand.
  Access rm_access(const Insn& in, bool store, SlowPath& sp, bool video = false);
  // The stack word a push writes: offset SP - 2 into `r`; the word a pop reads.
  Access push_access(const Gp& r, SlowPath& sp);
  Access pop_access(const Gp& r, SlowPath& sp);

  // The video store of a byte store that `at` says may go to the window: `value()` (into R9B;
  // it may use R9) through the video thunk. On the main line where the store always goes there,
  // else where the check sent it, after the main line, going on at `resume()`; an address past
  // the window's first 64 KiB takes the slow path.
  template <class Resume, class Value>
  void video_store(const Access& at, SlowPath& sp, Resume resume, Value value) {
    const auto store = [&] {
      if (at.constant) {
        a_.mov(x86::r11d, at.linear - Memory::video_base);
      } else {
        a_.lea(x86::r11d, x86::ptr(at.index.r64(), int32_t(at.base - Memory::video_base)));
      }
      if (!at.bounded) {
        a_.cmp(x86::r11d, 0xFFFF);
        a_.ja(sp.entry());
      }
      video_byte(value());
    };
    if (at.place == Place::video) return store();
    if (!at.video.isValid()) return;
    e_.cold([&] {
      a_.bind(at.video);
      store();
      a_.jmp(resume());
    });
  }

 private:
  // A store of the current instruction whose page marks the code checks.
  bool checked(bool store) const { return store && !p_.unchecked_store[e_.index]; }
  // The page mark of linear address r + disp (and of the next page, for a word) is clear.
  void mark_check(const Gp& r, int32_t disp, uint32_t size, Label slow);
  // `v` into R9B and the video thunk called; in a region made in chain-4 or with the planes'
  // stores, stored inline.
  void video_byte(const Operand& v);
  void chain4_byte(const Operand& v);
  void planes_byte(const Operand& v);

  Emission& e_;
  x86::Assembler& a_;
  const Plan& p_;
};

}  // namespace pc::jit::emit

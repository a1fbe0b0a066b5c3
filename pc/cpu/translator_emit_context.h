#pragma once
// What every part of a region's emitter shares: where guest state lives in host registers and
// in the State, and the emission itself (the assembler, the plan, the code kept for after the
// main line, the instruction being emitted).
#include <asmjit/x86.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "pc/cpu/translator_emit.h"
#include "pc/memory.h"

namespace pc::jit::emit {

using namespace asmjit;
using x86::Gp;
using x86::Mem;

// Guest registers by encoding number.
inline constexpr Gp g16[8] = {x86::ax,  x86::cx, x86::dx, x86::bx,
                              x86::r8w, x86::bp, x86::si, x86::di};
inline constexpr Gp g32[8] = {x86::eax, x86::ecx, x86::edx, x86::ebx,
                              x86::r8d, x86::ebp, x86::esi, x86::edi};
inline constexpr Gp g64[8] = {x86::rax, x86::rcx, x86::rdx, x86::rbx,
                              x86::r8,  x86::rbp, x86::rsi, x86::rdi};
inline constexpr Gp g8[8] = {x86::al, x86::cl, x86::dl, x86::bl,
                             x86::ah, x86::ch, x86::dh, x86::bh};

// What a region keeps in host registers besides the guest's: what it ran (cycles above,
// instructions below), the guest FLAGS, the guest RAM and the State.
inline constexpr Gp acc = x86::r12;
inline constexpr Gp flags = x86::r13d;
inline constexpr Gp ram = x86::r14;
inline constexpr Gp st = x86::r15;

constexpr uint16_t cf = CF, pf = PF, af = AF, zf = ZF, sf = SF, of = OF, df = DF, iflag = IF;

constexpr int32_t regs_at = int32_t(offsetof(State, regs));
constexpr int32_t reg_offset[8] = {
    regs_at + int32_t(offsetof(Regs, ax)), regs_at + int32_t(offsetof(Regs, cx)),
    regs_at + int32_t(offsetof(Regs, dx)), regs_at + int32_t(offsetof(Regs, bx)),
    regs_at + int32_t(offsetof(Regs, sp)), regs_at + int32_t(offsetof(Regs, bp)),
    regs_at + int32_t(offsetof(Regs, si)), regs_at + int32_t(offsetof(Regs, di))};
constexpr int32_t sreg_offset[4] = {
    regs_at + int32_t(offsetof(Regs, es)), regs_at + int32_t(offsetof(Regs, cs)),
    regs_at + int32_t(offsetof(Regs, ss)), regs_at + int32_t(offsetof(Regs, ds))};
constexpr int32_t flags_offset = regs_at + int32_t(offsetof(Regs, flags));
constexpr int32_t ip_offset = regs_at + int32_t(offsetof(Regs, ip));
constexpr int32_t marks_offset = int32_t(Memory::size);  // the page marks follow RAM

// What R12 gains for `count` instructions of `cycles` cycles.
inline Imm imm_cycles(uint32_t cycles, uint32_t count) {
  return Imm(int64_t((uint64_t(cycles) << acc_cycle_shift) | count));
}

// The emission of one region. The region emitter moves `block` and `index` along the plan; the
// other parts read them and emit at the assembler's position, or put code after the main line
// (`cold`), where it costs the fast path nothing: a second section, laid out after the first,
// that code goes into as soon as it is known.
struct Emission {
  Emission(CodeHolder& code, const Plan& plan, const Thunks& thunks, WindowStores window)
      : a(&code), plan(plan), thunks(thunks), window(window) {
    // It fails only for want of memory, which the translator does without.
    if (code.newSection(&cold_, ".cold", SIZE_MAX, SectionFlags::kExecutable) != kErrorOk)
      throw std::bad_alloc();
    count_rest();
  }

  x86::Assembler a;
  const Plan& plan;
  const Thunks& thunks;
  const WindowStores window;   // how bytes stored in the video window go inline, if they do
  bool stores_inline = false;  // and the region stores one so
  size_t block = 0;            // the block being emitted
  uint32_t index = 0;          // the instruction being emitted

  const Insn& insn() const { return plan.insns[index]; }
  // Emits what `f` emits after the main line.
  template <class F>
  void cold(F f) {
    Section* const was = a.currentSection();
    a.section(cold_);
    f();
    a.section(was);
  }
  // The cycles and count of the block's instructions after the current one, as R12 counts them.
  uint32_t rest_of_block() const { return rest_[index]; }

  // A segment load's last act leaves the new base in R11D: until anything more is emitted on
  // the main line (or a way back from after it is bound), an access through that segment may
  // take it from there instead of loading it back from the state.
  void base_left_in_r11(unsigned seg) { r11_base_ = {a.currentSection(), a.offset(), seg}; }
  bool base_in_r11(unsigned seg) const {
    return r11_base_.section == a.currentSection() && r11_base_.section != cold_ &&
           r11_base_.offset == a.offset() && r11_base_.seg == seg;
  }
  void forget_base_in_r11() { r11_base_.section = nullptr; }

  // A call or jump to one of the shared pieces. After the main line it goes through a jump at
  // the main line's end: asmjit works an absolute target out from the start of the section it
  // is emitting, before the sections are laid out one after the other.
  void call(uint64_t target) {
    a.currentSection() == cold_ ? void(a.call(far_jump(target))) : void(a.call(Imm(target)));
  }
  void jmp(uint64_t target) {
    a.currentSection() == cold_ ? void(a.jmp(far_jump(target))) : void(a.jmp(Imm(target)));
  }
  // After the region's last block: the jumps that code after the main line goes through.
  void emit_far_jumps() {
    for (const FarJump& f : far_) {
      if (!f.label.isValid()) break;
      a.bind(f.label);
      a.jmp(Imm(f.target));
    }
  }

 private:
  struct FarJump {
    uint64_t target = 0;
    Label label;
  };
  Label far_jump(uint64_t target) {
    for (FarJump& f : far_) {
      if (!f.label.isValid()) f = {target, a.newLabel()};
      if (f.target == target) return f.label;
    }
    return Label();  // more targets than pieces: the assembler refuses the jump
  }

  void count_rest() {
    rest_.resize(plan.insns.size());
    for (const Block& b : plan.blocks) {
      uint64_t rest = 0;
      for (uint32_t i = b.first + b.count; i-- > b.first;) {
        rest_[i] = uint32_t(rest);
        rest += (uint64_t(plan.insns[i].cycles) << acc_cycle_shift) | 1;
      }
    }
  }

  Section* cold_ = nullptr;
  struct {
    Section* section = nullptr;
    size_t offset = 0;
    unsigned seg = 0;
  } r11_base_;
  std::vector<uint32_t> rest_;  // rest_of_block() of each instruction
  std::array<FarJump, 3> far_;  // exit, step, step with flags: as first used
};

}  // namespace pc::jit::emit

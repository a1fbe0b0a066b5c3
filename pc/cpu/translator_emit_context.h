#pragma once
// What every part of a region's emitter shares: where guest state lives in host registers and
// in the State, and the emission itself (the assembler, the plan, the code kept for after the
// main line, the instruction being emitted).
#include <asmjit/x86.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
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
constexpr int32_t base_offset(unsigned seg) {
  return int32_t(offsetof(State, seg_base) + 4 * seg);
}
constexpr int32_t marks_offset = int32_t(Memory::size);  // the page marks follow RAM

// What R12 gains for `count` instructions of `cycles` cycles.
inline Imm imm_cycles(uint32_t cycles, uint32_t count) {
  return Imm(int64_t((uint64_t(cycles) << acc_cycle_shift) | count));
}

// The emission of one region. The region emitter moves `block` and `index` along the plan; the
// other parts read them and emit at the assembler's position, or keep code for after the main
// line (`cold`), where it costs the fast path nothing.
struct Emission {
  Emission(CodeHolder& code, const Plan& plan, const Thunks& thunks)
      : a(&code), plan(plan), thunks(thunks) {}

  x86::Assembler a;
  const Plan& plan;
  const Thunks& thunks;
  size_t block = 0;    // the block being emitted
  uint32_t index = 0;  // the instruction being emitted

  const Insn& insn() const { return plan.insns[index]; }
  template <class F>
  void cold(F f) {
    cold_.push_back(std::function<void()>(std::move(f)));
  }
  // The cold code, after the region's main line; a piece may keep more.
  void emit_cold() {
    for (size_t c = 0; c < cold_.size(); ++c) cold_[c]();
  }
  // The cycles and count of the block's instructions after the current one, as R12 counts them.
  uint32_t rest_of_block() const {
    const Block& b = plan.blocks[block];
    uint32_t cycles = 0, count = 0;
    for (uint32_t i = index + 1; i < b.first + b.count; ++i)
      cycles += plan.insns[i].cycles, ++count;
    return uint32_t((uint64_t(cycles) << acc_cycle_shift) | count);
  }

 private:
  std::vector<std::function<void()>> cold_;
};

}  // namespace pc::jit::emit

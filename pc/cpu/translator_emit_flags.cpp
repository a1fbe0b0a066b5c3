#include "pc/cpu/translator_emit_flags.h"

namespace pc::jit::emit {

namespace {

// How an instruction meets the host flags that hold guest flags not yet in R13.
enum class Flow {
  transparent,  // touches no flag
  fusable,      // reads its flags from the host flags when they hold them (Jcc, ADC/SBB r,r/imm)
  keeps_carry,  // INC/DEC of a register: leaves the host CF as it is
  clobbers,     // anything else
};

Flow flow(const Insn& in) {
  switch (in.kind) {
    case Kind::mov:
    case Kind::xchg:
    case Kind::mov_from_sreg:
      return in.rm_memory ? Flow::clobbers : Flow::transparent;
    case Kind::lea:
    case Kind::cbw:
    case Kind::cwd:
      return Flow::transparent;
    case Kind::not_neg:
      return in.sub == 2 && !in.rm_memory ? Flow::transparent : Flow::clobbers;
    case Kind::jcc:
      return Flow::fusable;
    case Kind::alu:
      return (in.sub == 2 || in.sub == 3) && !in.rm_memory ? Flow::fusable : Flow::clobbers;
    case Kind::inc_dec:
      return in.rm_memory ? Flow::clobbers : Flow::keeps_carry;
    default:
      return Flow::clobbers;
  }
}

}  // namespace

void FlagTracker::materialize(uint16_t need) {
  x86::Assembler& a = e_.a;
  const uint16_t take = need & pending_.valid & ~pending_.zero;
  const uint16_t clear = need & pending_.zero;
  if (!take && !clear) return;
  if (take) {
    // LAHF (and SETO) into the guest's AX, put back: PUSHF and POP were a sixth of the mixer's
    // loop. AH has SF ZF AF PF CF where the guest's FLAGS has them, AL OF three places up: the
    // two bytes swapped, all are in place.
    a.mov(x86::r11d, x86::eax);
    a.lahf();
    if (take & of) {
      a.seto(x86::al);
      a.shl(x86::al, 3);
    }
    a.xchg(x86::eax, x86::r11d);
    a.rol(x86::r11w, 8);
    a.and_(x86::r11d, take);
    a.and_(flags, ~uint32_t(take | clear));
    a.or_(flags, x86::r11d);
  } else {
    a.and_(flags, ~uint32_t(clear));
  }
  pending_ = {};
}

void FlagTracker::before(const Insn& in) {
  fused_ = false;
  const uint16_t live_in = uint16_t(in.uses | (e_.plan.live_after[e_.index] & ~in.defines));
  switch (flow(in)) {
    case Flow::transparent:
    case Flow::keeps_carry:
      return;
    case Flow::fusable:
      if ((in.uses & ~pending_.valid) == 0) {
        fused_ = true;
        return;
      }
      return materialize(live_in);
    case Flow::clobbers:
      return materialize(live_in);
  }
}

}  // namespace pc::jit::emit

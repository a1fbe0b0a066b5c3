#pragma once
// The guest's arithmetic flags in a region: an instruction leaves them in the host flags, and
// they go into R13 only where a later instruction or the region's exit can read them there
// (the plan's liveness says where). The tracker knows which guest flags the host flags hold
// and emits the code that moves them.
#include "pc/cpu/translator_emit_context.h"

namespace pc::jit::emit {

// Which guest flags the host flags hold right now: `valid` exactly; `zero` known to be the guest's
// 0, whether the host holds it (CF and OF after a logical operation) or left it undefined (AF).
struct HostFlags {
  uint16_t valid = 0, zero = 0;
};

class FlagTracker {
 public:
  explicit FlagTracker(Emission& e) : e_(e) {}

  const HostFlags& pending() const { return pending_; }
  // What the host flags hold after the code just emitted.
  void set(HostFlags held) { pending_ = held; }
  void clear() { pending_ = {}; }
  // Those of `live` that the host flags hold and R13 does not yet.
  uint16_t pending_of(uint16_t live) const {
    return uint16_t((pending_.valid | pending_.zero) & live);
  }

  // Puts the flags of `need` that the host flags hold into R13 (AF of a logical operation as 0).
  void materialize(uint16_t need);
  // Before an instruction: the live flags the host holds go to R13 unless the instruction keeps
  // them there or reads them from there directly (fused()).
  void before(const Insn& in);
  // The current instruction reads its flags from the host flags.
  bool fused() const { return fused_; }

 private:
  Emission& e_;
  HostFlags pending_;
  bool fused_ = false;
};

}  // namespace pc::jit::emit

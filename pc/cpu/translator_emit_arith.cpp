// ALU operations, INC DEC NOT NEG, multiplication and shifts: the host's own instructions on
// the guest's registers, whose flags they leave in the host flags.
#include "pc/cpu/translator_emit_insn.h"

namespace pc::jit::emit {

namespace {

using Id = x86::Inst::Id;

constexpr uint16_t logic_flags = arith_flags & ~af;  // exact in host flags after AND, OR, XOR, TEST

}  // namespace

void InstructionEmitter::emit_alu(const Insn& in) {
  static constexpr Id ops[8] = {x86::Inst::kIdAdd, x86::Inst::kIdOr,  x86::Inst::kIdAdc,
                                x86::Inst::kIdSbb, x86::Inst::kIdAnd, x86::Inst::kIdSub,
                                x86::Inst::kIdXor, x86::Inst::kIdCmp};
  const bool test = in.kind == Kind::test;
  const Id id = test ? Id(x86::Inst::kIdTest) : ops[in.sub];
  const bool carry_in = !test && (in.sub == 2 || in.sub == 3);
  const bool logic = test || in.sub == 1 || in.sub == 4 || in.sub == 6;
  const auto carry = [&] {
    if (carry_in && !flags_.fused()) a_.bt(flags, 0);
  };
  if (!in.rm_memory) {
    if (in.source == Source::reg) {
      const Gp d = reg(in.to_reg ? in.reg : in.rm, in.word);
      const Gp s = reg(in.to_reg ? in.rm : in.reg, in.word);
      carry();
      a_.emit(id, d, s);
    } else {
      const Operand s = immediate(in, in.word);
      carry();
      if (is_reg(s)) {
        with_reg(in.rm, in.word, [&](const Gp& d) { a_.emit(id, d, s); });
      } else {
        a_.emit(id, reg(in.rm, in.word), s);
      }
    }
  } else {
    SlowPath sp(e_);
    const Access m = mem_.rm_access(in, in.stores, sp);
    if (m.ram()) {
      if (in.source == Source::reg) {
        with_reg(in.reg, in.word, [&](const Gp& r) {
          carry();
          in.to_reg ? a_.emit(id, r, m.mem) : a_.emit(id, m.mem, r);
        });
      } else {
        const Operand s = immediate(in, in.word);
        carry();
        a_.emit(id, m.mem, s);
      }
    }
    mem_.finish(sp);
  }
  flags_.set(logic ? HostFlags{logic_flags, uint16_t(af | cf | of)} : HostFlags{arith_flags, 0});
}

// INC, DEC, NOT, NEG.
void InstructionEmitter::emit_unary(const Insn& in) {
  static constexpr Id ops[4] = {x86::Inst::kIdInc, x86::Inst::kIdDec, x86::Inst::kIdNot,
                                x86::Inst::kIdNeg};
  const unsigned which = in.sub;  // 0 INC, 1 DEC, 2 NOT, 3 NEG
  const Id id = ops[which];
  const HostFlags held = flags_.pending();
  if (!in.rm_memory) {
    a_.emit(id, reg(in.rm, in.word));
  } else {
    SlowPath sp(e_);
    const Access m = mem_.rm_access(in, true, sp);
    if (m.ram()) a_.emit(id, m.mem);
    mem_.finish(sp);
  }
  switch (which) {
    case 0:
    case 1: {  // the host CF stays what it was, which is right only if it held the guest's
      const uint16_t kept = in.rm_memory ? 0 : held.valid & cf;
      flags_.set({uint16_t((arith_flags & ~cf) | kept), uint16_t(held.zero & kept)});
      return;
    }
    case 2:
      if (in.rm_memory) flags_.clear();
      return;
    default:
      flags_.set({arith_flags, 0});
      return;
  }
}

// After MUL or IMUL: the host gives CF and OF; SF, ZF and PF come from the low half of the
// product (`low`) and AF is 0, worked out only where something reads them.
void InstructionEmitter::after_multiply(const Gp& low) {
  flags_.set({uint16_t(cf | of), 0});
  const uint16_t live = p_.live_after[e_.index];
  if (!(live & (sf | zf | pf | af))) return;
  flags_.materialize(live & (cf | of));
  a_.test(low, low);
  flags_.set({uint16_t(sf | zf | pf), af});
}

void InstructionEmitter::emit_mul(const Insn& in) {
  const Id id = in.sub == 4 ? Id(x86::Inst::kIdMul) : Id(x86::Inst::kIdImul);
  if (!in.rm_memory) {
    a_.emit(id, reg(in.rm, in.word));
  } else {
    SlowPath sp(e_);
    const Access m = mem_.rm_access(in, false, sp);
    if (m.ram()) a_.emit(id, m.mem);
    mem_.finish(sp);
  }
  after_multiply(in.word ? Gp(x86::ax) : Gp(x86::al));
}

void InstructionEmitter::emit_imul3(const Insn& in) {
  const Gp& d = g16[in.reg];
  const auto multiply = [&](const Operand& source) {
    const Operand s = immediate(in, true);
    if (is_reg(s)) {
      a_.emit(x86::Inst::kIdMov, d, source);
      a_.imul(d, x86::r11w);
    } else {
      a_.emit(x86::Inst::kIdImul, d, source, s);
    }
  };
  if (!in.rm_memory) {
    multiply(g16[in.rm]);
  } else {
    SlowPath sp(e_);
    const Access m = mem_.rm_access(in, false, sp);
    if (m.ram()) multiply(m.mem);
    mem_.finish(sp);
  }
  after_multiply(d);
}

// With its flags read later, or a count patched into the code, a shift is the interpreter's;
// otherwise the host shifts the same way.
void InstructionEmitter::emit_shift(const Insn& in) {
  if ((p_.live_after[e_.index] & arith_flags) || in.live_imm) return in_place();
  static constexpr Id ops[8] = {x86::Inst::kIdRol, x86::Inst::kIdRor, x86::Inst::kIdRcl,
                                x86::Inst::kIdRcr, x86::Inst::kIdShl, x86::Inst::kIdShr,
                                x86::Inst::kIdShl, x86::Inst::kIdSar};
  const Id id = ops[in.sub];
  const Operand count =
      in.source == Source::cl ? Operand(x86::cl) : Operand(Imm(int64_t(in.imm & 0xFF)));
  const bool carry_in = in.sub == 2 || in.sub == 3;
  if (!in.rm_memory) {
    if (carry_in) a_.bt(flags, 0);
    a_.emit(id, reg(in.rm, in.word), count);
  } else {
    SlowPath sp(e_);
    const Access m = mem_.rm_access(in, true, sp);
    if (m.ram()) {
      if (carry_in) a_.bt(flags, 0);
      a_.emit(id, m.mem, count);
    }
    mem_.finish(sp);
  }
  flags_.clear();
}

}  // namespace pc::jit::emit

#pragma once
// The host code of each kind of instruction a region runs, on the fast path where it can be
// taken, with the slow path (the interpreter's step) beside it. The instruction emitter owns no
// state of its own: it emits at the emission's position for the instruction the region emitter
// has reached, leaves what the host flags then hold with the flag tracker, and goes through
// MemoryAccess for every guest memory operand.
#include "pc/cpu/translator_emit_flags.h"
#include "pc/cpu/translator_emit_memory.h"

namespace pc::jit::emit {

class InstructionEmitter {
 public:
  InstructionEmitter(Emission& e, FlagTracker& flags, MemoryAccess& memory)
      : e_(e), a_(e.a), p_(e.plan), flags_(flags), mem_(memory) {}

  // Instruction `i` of the plan; true when the one after it was emitted with it.
  bool emit(uint32_t i);

 private:
  // translator_emit_insn.cpp: operands.
  static Gp reg(unsigned n, bool word) { return word ? g16[n] : g8[n]; }
  // A register loaded from memory: a word one whole (zero-extended), so that it does not wait
  // for its old value; a byte one into its half.
  void load(const Gp& r, const Mem& m);
  // Runs `f` with a byte register usable next to R8-R15 and memory operands: AH, CH, DH and BH
  // are not, so they swap with their low halves around it (XCHG leaves the flags alone).
  template <class F>
  void with_byte_reg(unsigned n, F f) {
    if (n < 4) return f(g8[n]);
    a_.xchg(g8[n - 4], g8[n]);
    f(g8[n - 4]);
    a_.xchg(g8[n - 4], g8[n]);
  }
  // The same for an operand of either width.
  template <class F>
  void with_reg(unsigned n, bool word, F f) {
    if (word) return f(g16[n]);
    with_byte_reg(n, f);
  }
  // The immediate: in the instruction, or as the code now has it (into R11).
  Operand immediate(const Insn& in, bool word);
  static bool is_reg(const Operand& o) { return o.isReg(); }
  // The whole instruction by the interpreter.
  void in_place();

  // translator_emit_arith.cpp
  void emit_alu(const Insn& in);
  void emit_unary(const Insn& in);
  void after_multiply(const Gp& low);
  void emit_mul(const Insn& in);
  void emit_imul3(const Insn& in);
  void emit_shift(const Insn& in);

  // translator_emit_moves.cpp
  void emit_mov(const Insn& in);
  bool multiplies_al_next() const;
  void set_segment(unsigned seg);
  void emit_mov_to_sreg(const Insn& in);
  void emit_mov_from_sreg(const Insn& in);
  void emit_lea(const Insn& in);
  void emit_load_far(const Insn& in);
  void emit_xchg(const Insn& in);
  void emit_xlat(const Insn& in);
  void emit_flag_op(const Insn& in);

  // translator_emit_stack.cpp
  void emit_push(const Insn& in);
  void emit_pop(const Insn& in);
  void emit_call(const Insn& in);
  void emit_ret(const Insn& in);
  void emit_indirect(const Insn& in);

  // translator_emit_string.cpp
  bool emit_string(const Insn& in);
  const Insn* add_to_si_next() const;
  void add_to_si(const Insn& add, int32_t step, bool keep_flags);
  void step_index(const Gp& index, int32_t step, bool keep_flags);

  Emission& e_;
  x86::Assembler& a_;
  const Plan& p_;
  FlagTracker& flags_;
  MemoryAccess& mem_;
};

}  // namespace pc::jit::emit

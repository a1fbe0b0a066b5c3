// The stack: PUSH, PUSHF and POP, and the transfers that go through it or leave the region:
// CALL, RET, and JMP and CALL through a register or memory.
#include "pc/cpu/translator_emit_insn.h"

namespace pc::jit::emit {

// PUSH of a register, segment register, immediate or memory word, and PUSHF.
void InstructionEmitter::emit_push(const Insn& in) {
  SlowPath sp(e_);
  const bool from_memory = in.kind == Kind::push && in.source == Source::none && in.rm_memory;
  Access source;
  if (from_memory) source = mem_.rm_access(in, false, sp);
  const Access stack = source.ram() ? mem_.push_access(x86::r10d, sp) : source;
  if (stack.ram()) {
    if (in.kind == Kind::pushf) {
      a_.mov(stack.mem, x86::r13w);
    } else if (from_memory) {
      a_.movzx(x86::r11d, source.mem);
      a_.mov(stack.mem, x86::r11w);
    } else if (in.source == Source::none) {
      a_.mov(stack.mem, g16[in.rm]);
    } else if (in.source == Source::reg) {
      a_.mov(stack.mem, g16[in.reg]);
    } else if (in.source == Source::sreg) {
      a_.movzx(x86::r11d, x86::word_ptr(st, sreg_offset[in.reg]));
      a_.mov(stack.mem, x86::r11w);
    } else {
      const Operand s = immediate(in, true);
      is_reg(s) ? a_.mov(stack.mem, s.as<Gp>()) : a_.mov(stack.mem, s.as<Imm>());
    }
    a_.mov(x86::r8d, x86::r10d);
  }
  mem_.finish(sp);
  flags_.clear();
}

// POP into a register, ES or DS, or memory. The new SP is set before a popped SP replaces it.
void InstructionEmitter::emit_pop(const Insn& in) {
  SlowPath sp(e_);
  const Access stack = mem_.pop_access(x86::r9d, sp);
  Access dest;
  if (stack.ram() && in.rm_memory) {
    dest = mem_.prepare(mem_.ea_offset(in, x86::r10d), x86::r10d, in.seg, true, true, sp);
  }
  if (stack.ram() && dest.ram()) {
    a_.movzx(x86::r11d, stack.mem);
    a_.add(x86::r8w, 2);
    if (in.rm_memory) {
      a_.mov(dest.mem, x86::r11w);
    } else if (in.source == Source::sreg) {
      set_segment(in.reg);
    } else {
      a_.mov(g32[in.rm], x86::r11d);
    }
  }
  mem_.finish(sp);
  flags_.clear();
}

void InstructionEmitter::emit_call(const Insn& in) {
  SlowPath sp(e_);
  const Access stack = mem_.push_access(x86::r10d, sp);
  if (stack.ram()) {
    a_.mov(stack.mem, in.next_ip());
    a_.mov(x86::r8d, x86::r10d);
  }
  mem_.finish(sp);
  flags_.clear();
}

// RET, and RETF, which pops CS from the word after IP (within the stack segment).
void InstructionEmitter::emit_ret(const Insn& in) {
  SlowPath sp(e_, true);
  const bool far = in.sub == 1;
  const Access stack = mem_.pop_access(x86::r9d, sp);
  Access cs = stack;
  if (far && stack.ram()) {
    a_.lea(x86::r10d, x86::ptr(x86::r8, 2));
    a_.movzx(x86::r10d, x86::r10w);
    cs = mem_.prepare({}, x86::r10d, seg_ss, true, false, sp);
  }
  if (cs.ram()) {
    a_.movzx(x86::r11d, stack.mem);
    a_.mov(x86::word_ptr(st, ip_offset), x86::r11w);
    if (far) {
      a_.movzx(x86::r11d, cs.mem);
      a_.mov(x86::word_ptr(st, sreg_offset[seg_cs]), x86::r11w);
    }
    a_.add(x86::r8w, far ? 4 : 2);
    if (in.imm_size)
      a_.emit(x86::Inst::kIdAdd, x86::r8w, immediate(in, true));  // the bytes RET releases
    e_.jmp(e_.thunks.exit);
  }
  mem_.finish(sp);
}

// JMP and CALL through a register or memory word.
void InstructionEmitter::emit_indirect(const Insn& in) {
  SlowPath sp(e_, true);
  const bool call = in.kind == Kind::call_indirect;
  Access target;
  if (in.rm_memory) target = mem_.rm_access(in, false, sp);
  Access stack;
  if (call && target.ram()) stack = mem_.push_access(x86::r10d, sp);
  if (target.ram() && stack.ram()) {
    in.rm_memory ? a_.movzx(x86::r11d, target.mem) : a_.mov(x86::r11d, g32[in.rm]);
    if (call) {
      a_.mov(stack.mem, in.next_ip());
      a_.mov(x86::r8d, x86::r10d);
    }
    a_.mov(x86::word_ptr(st, ip_offset), x86::r11w);
    e_.jmp(e_.thunks.exit);
  }
  mem_.finish(sp);
}

}  // namespace pc::jit::emit

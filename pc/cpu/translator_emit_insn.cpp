/*
 * Turns one planned instruction into host code by its kind, once the flag tracker has saved in R13
 * the live guest flags that code would destroy. The tracker carries what the host flags hold from
 * one instruction to the next, so emission must follow the plan's order. Immediates patched at run
 * time are read from guest RAM, and in_place hands a whole instruction to the interpreter.
 */
#include "pc/cpu/translator_emit_insn.h"

namespace pc::jit::emit {

bool InstructionEmitter::emit(uint32_t i) {
  const Insn& in = p_.insns[i];
  flags_.before(in);
  switch (in.kind) {
    case Kind::alu:
    case Kind::test:
      emit_alu(in);
      break;
    case Kind::inc_dec:
    case Kind::not_neg:
      emit_unary(in);
      break;
    case Kind::mul:
      emit_mul(in);
      break;
    case Kind::imul3:
      emit_imul3(in);
      break;
    case Kind::shift:
      emit_shift(in);
      break;
    case Kind::mov:
      emit_mov(in);
      break;
    case Kind::mov_to_sreg:
      emit_mov_to_sreg(in);
      break;
    case Kind::mov_from_sreg:
      emit_mov_from_sreg(in);
      break;
    case Kind::lea:
      emit_lea(in);
      break;
    case Kind::load_far:
      emit_load_far(in);
      break;
    case Kind::xchg:
      emit_xchg(in);
      break;
    case Kind::xlat:
      emit_xlat(in);
      break;
    case Kind::cbw:
      a_.cbw();
      break;
    case Kind::cwd:
      a_.cwd();
      break;
    case Kind::push:
    case Kind::pushf:
      emit_push(in);
      break;
    case Kind::pop:
      emit_pop(in);
      break;
    case Kind::flag_op:
      emit_flag_op(in);
      break;
    case Kind::string:
      return emit_string(in);
    case Kind::call:
      emit_call(in);
      break;
    case Kind::ret:
      emit_ret(in);
      break;
    case Kind::jmp_indirect:
    case Kind::call_indirect:
      emit_indirect(in);
      break;
    case Kind::in_place:
      in_place();
      break;
    case Kind::jcc:
    case Kind::jmp:
    case Kind::loop:
    case Kind::exit:
      // Nothing is emitted yet, but before() has run, so a Jcc already has its fused() answer.
      break;  // at the block's end
  }
  return false;
}

void InstructionEmitter::load(const Gp& r, const Mem& m) {
  if (r.isGpw()) return void(a_.movzx(r.r32(), m));
  a_.mov(r, m);
}

Operand InstructionEmitter::immediate(const Insn& in, bool word) {
  // Sign-extended to the operand's width: a byte 0x80 becomes -128, a word 0xFFFF becomes -1.
  if (!in.live_imm) return Imm(word ? int64_t(int16_t(in.imm)) : int64_t(int8_t(in.imm)));
  // The offset wraps within the segment: IP 0xFFFE plus 3 reads at 0x0001.
  const int32_t at = int32_t(p_.linear(uint16_t(in.ip + in.imm_offset)));
  // MOVSX and MOVZX leave the host flags alone, so a fused ADC or SBB still finds its carry.
  if (in.imm_signed8) {
    a_.movsx(x86::r11d, x86::byte_ptr(ram, at));
  } else if (in.imm_size == 2) {
    a_.movzx(x86::r11d, x86::word_ptr(ram, at));
  } else {
    a_.movzx(x86::r11d, x86::byte_ptr(ram, at));
  }
  return word ? Operand(x86::r11w) : Operand(x86::r11b);
}

void InstructionEmitter::in_place() {
  mem_.call_step(e_.insn().ip, e_.rest_of_block(), false);
  // The plain step does not leave the guest's flags in the host flags, so later readers must use
  // R13.
  flags_.clear();
}

}  // namespace pc::jit::emit

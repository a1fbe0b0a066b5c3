// Moves between registers, segment registers and memory, LEA, LES and LDS, XCHG, XLAT and the
// flag instructions.
#include "pc/cpu/translator_emit_insn.h"

namespace pc::jit::emit {

void InstructionEmitter::emit_mov(const Insn& in) {
  if (!in.rm_memory) {
    if (in.source == Source::reg) {
      const unsigned d = in.to_reg ? in.reg : in.rm, s = in.to_reg ? in.rm : in.reg;
      if (d == s) return;
      // A word register written whole: zero-extending keeps it free of its old value.
      return in.word ? void(a_.movzx(g32[d], g16[s])) : void(a_.mov(g8[d], g8[s]));
      return;
    }
    const Operand s = immediate(in, in.word);
    if (is_reg(s))
      return with_reg(in.rm, in.word, [&](const Gp& d) { a_.emit(x86::Inst::kIdMov, d, s); });
    if (in.word) return void(a_.mov(g32[in.rm], uint16_t(in.imm)));
    return void(a_.mov(g8[in.rm], s.as<Imm>()));
  }
  SlowPath sp(e_);
  const bool byte_store = in.stores && !in.word;
  const Access m = mem_.rm_access(in, in.stores, sp, byte_store);
  if (byte_store) {
    mem_.video_store(
        m, sp, [&sp] { return sp.resume(); },
        [this, &in]() -> Operand {
          if (in.source == Source::reg) return g8[in.reg];
          if (!in.live_imm) return Imm(int64_t(int8_t(in.imm)));
          a_.movzx(x86::r9d,
                   x86::byte_ptr(ram, int32_t(p_.linear(uint16_t(in.ip + in.imm_offset)))));
          return x86::r9b;
        });
  }
  if (m.ram()) {
    if (in.source == Source::imm) {
      const Operand s = immediate(in, in.word);
      if (is_reg(s)) {
        a_.mov(m.mem, s.as<Gp>());
      } else {
        a_.mov(m.mem, s.as<Imm>());
      }
    } else if (in.to_reg && !in.word && in.reg == 0 && multiplies_al_next()) {
      a_.movzx(x86::eax, m.mem);  // AX written whole: no wait for the last product in it
    } else {
      with_reg(in.reg, in.word,
               [&](const Gp& r) { in.to_reg ? load(r, m.mem) : void(a_.mov(m.mem, r)); });
    }
  }
  mem_.finish(sp);
  flags_.clear();
}

// The next instruction of the block is a byte MUL or IMUL of AL by anything but AH: it replaces
// AX whole, so what AH holds before it is read by nothing (the mixer's MOV AL,[ES:BX] and IMUL
// BYTE [volume] of each voice, which otherwise wait for the voice before).
bool InstructionEmitter::multiplies_al_next() const {
  const Block& block = p_.blocks[e_.block];
  if (e_.index + 1 >= block.first + block.count) return false;
  const Insn& next = p_.insns[e_.index + 1];
  return next.kind == Kind::mul && !next.word && (next.rm_memory || next.rm != 4);
}

// A segment register from the low word of R11, which keeps its base.
void InstructionEmitter::set_segment(unsigned seg) {
  a_.mov(x86::word_ptr(st, sreg_offset[seg]), x86::r11w);
  a_.shl(x86::r11d, 4);
  e_.base_left_in_r11(seg);
}

void InstructionEmitter::emit_mov_to_sreg(const Insn& in) {
  if (!in.rm_memory) {
    a_.movzx(x86::r11d, g16[in.rm]);
    set_segment(in.reg);
  } else {
    SlowPath sp(e_);
    const Access m = mem_.rm_access(in, false, sp);
    if (m.ram()) {
      a_.movzx(x86::r11d, m.mem);
      set_segment(in.reg);
    }
    mem_.finish(sp);
  }
  flags_.clear();
}

void InstructionEmitter::emit_mov_from_sreg(const Insn& in) {
  const Mem sreg = x86::word_ptr(st, sreg_offset[in.reg]);
  if (!in.rm_memory) return void(a_.movzx(g32[in.rm], sreg));
  SlowPath sp(e_);
  const Access m = mem_.rm_access(in, true, sp);
  if (m.ram()) {
    a_.movzx(x86::r11d, sreg);
    a_.mov(m.mem, x86::r11w);
  }
  mem_.finish(sp);
  flags_.clear();
}

void InstructionEmitter::emit_lea(const Insn& in) {
  if (in.form == isa::plain_address) return void(a_.mov(g16[in.reg], in.disp));
  a_.lea(g16[in.reg], MemoryAccess::lea_address(in));
}

// LES, LDS: the offset word, then the segment word two bytes on (within the segment).
void InstructionEmitter::emit_load_far(const Insn& in) {
  SlowPath sp(e_);
  const Offset first = mem_.ea_offset(in, x86::r9d);
  Offset second = first;
  if (first.constant) {
    second.value = uint16_t(first.value + 2);
  } else {
    a_.lea(x86::r10d, x86::ptr(x86::r9, 2));
    a_.movzx(x86::r10d, x86::r10w);
  }
  const Access low = mem_.prepare(first, x86::r9d, in.seg, true, false, sp);
  const Access high = low.ram() ? mem_.prepare(second, x86::r10d, in.seg, true, false, sp) : low;
  if (high.ram()) {
    a_.movzx(x86::r11d, high.mem);
    a_.movzx(g32[in.reg], low.mem);
    set_segment(in.sub);
  }
  mem_.finish(sp);
  flags_.clear();
}

void InstructionEmitter::emit_xchg(const Insn& in) {
  if (!in.rm_memory) {
    if (in.rm != in.reg) a_.xchg(reg(in.rm, in.word), reg(in.reg, in.word));
    return;
  }
  SlowPath sp(e_);
  const Access m = mem_.rm_access(in, true, sp);
  if (m.ram()) {
    const Gp t = in.word ? Gp(x86::r11w) : Gp(x86::r11b);
    a_.movzx(x86::r11d, m.mem);
    with_reg(in.reg, in.word, [&](const Gp& r) {
      a_.mov(m.mem, r);
      a_.mov(r, t);
    });
  }
  mem_.finish(sp);
  flags_.clear();
}

void InstructionEmitter::emit_xlat(const Insn& in) {
  SlowPath sp(e_);
  a_.movzx(x86::r9d, x86::al);
  a_.add(x86::r9d, x86::ebx);
  a_.movzx(x86::r9d, x86::r9w);
  const Access m = mem_.prepare({}, x86::r9d, in.seg, false, false, sp);
  if (m.ram()) a_.mov(x86::al, m.mem);
  mem_.finish(sp);
  flags_.clear();
}

void InstructionEmitter::emit_flag_op(const Insn& in) {
  switch (in.opcode) {
    case 0xF5:
      a_.xor_(flags, cf);
      break;
    case 0xF8:
      a_.and_(flags, ~uint32_t(cf));
      break;
    case 0xF9:
      a_.or_(flags, cf);
      break;
    case 0xFA:
      a_.and_(flags, ~uint32_t(iflag));
      break;
    case 0xFC:
      a_.and_(flags, ~uint32_t(df));
      break;
    case 0xFD:
      a_.or_(flags, df);
      break;
    case 0x9F:  // LAHF
      with_byte_reg(4, [&](const Gp& r) { a_.mov(r, x86::r13b); });
      break;
    default:  // SAHF
      a_.mov(x86::r11d, x86::eax);
      a_.shr(x86::r11d, 8);
      a_.and_(x86::r11d, ah_flags);
      a_.and_(flags, ~uint32_t(ah_flags));
      a_.or_(flags, x86::r11d);
      break;
  }
  flags_.clear();
}

}  // namespace pc::jit::emit

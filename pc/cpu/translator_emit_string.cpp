// The string instructions without a repeat prefix, once, in the direction known where they
// run.
#include "pc/cpu/translator_emit_insn.h"

namespace pc::jit::emit {

// MOVS CMPS STOS LODS SCAS once, in the direction known here. A byte stored to the video
// window comes back to the steps.
bool InstructionEmitter::emit_string(const Insn& in) {
  const int8_t direction = p_.known[e_.index].df;
  if (direction < 0) {
    in_place();
    return false;
  }
  const int32_t step = (direction ? -1 : 1) * (in.word ? 2 : 1);
  const unsigned op = in.opcode & 0xFE;
  const bool from_source = op == 0xA4 || op == 0xA6 || op == 0xAC;
  const bool to_dest = op != 0xAC;  // every form but LODS meets ES:DI
  const bool byte_store = in.stores && !in.word;
  const Insn* add = from_source ? add_to_si_next() : nullptr;
  SlowPath sp(e_);
  Label stored;  // where a store that went to the video window goes on: the indexes' steps
  // Made where they are kept, not assigned over: an access is large to copy. Right after a
  // load of ES (the mixer's MOV ES,BP before its STOSB) its base is in R11.
  const Access source =
      from_source ? mem_.prepare({false, 0, x86::esi}, x86::r9d, in.seg, in.word, false, sp)
                  : Access{};
  const Access dest = to_dest && source.ram()
                          ? mem_.prepare({false, 0, x86::edi}, x86::r10d, seg_es, in.word,
                                         in.stores, sp, byte_store, e_.base_in_r11(seg_es))
                          : Access{};
  const bool fast = source.ram() && dest.ram();
  if (byte_store && source.ram()) {
    // The stored byte: AL, or the source's, loaded again once the address is known.
    const auto go_on = [&] {
      if (!stored.isValid()) stored = a_.newLabel();
      return stored;
    };
    mem_.video_store(dest, sp, go_on, [this, op, &source]() -> Operand {
      if (op == 0xAA) return x86::al;
      a_.movzx(x86::r9d, source.mem);
      return x86::r9b;
    });
  }
  const Gp acc_reg = in.word ? Gp(x86::ax) : Gp(x86::al);
  const Gp t = in.word ? Gp(x86::r11w) : Gp(x86::r11b);
  if (fast) {
    switch (op) {
      case 0xA4:
        a_.movzx(x86::r11d, source.mem);
        a_.mov(dest.mem, t);
        break;
      case 0xA6:
        a_.movzx(x86::r11d, source.mem);
        a_.cmp(t, dest.mem);
        break;
      case 0xAA:
        a_.mov(dest.mem, acc_reg);
        break;
      case 0xAC:
        load(acc_reg, source.mem);
        break;
      default:
        a_.cmp(acc_reg, dest.mem);
        break;
    }
  }
  const bool keep_flags = in.defines != 0;
  if (fast || dest.place == Place::video || stored.isValid()) {
    if (stored.isValid()) a_.bind(stored);
    if (add) {
      add_to_si(*add, step, keep_flags);
    } else if (from_source) {
      step_index(x86::si, step, keep_flags);
    }
    if (to_dest) step_index(x86::di, step, keep_flags);
  }
  mem_.finish(sp, [&] {
    if (add) add_to_si(*add, 0, keep_flags);
  });
  flags_.set(in.defines ? HostFlags{arith_flags, 0} : HostFlags{});
  return add != nullptr;
}

// ADD SI,imm right after a string instruction, its flags read by nothing: one LEA with the
// string instruction's own step (the line copier's pairs).
const Insn* InstructionEmitter::add_to_si_next() const {
  const Block& block = p_.blocks[e_.block];
  if (e_.index + 1 >= block.first + block.count) return nullptr;
  const Insn& next = p_.insns[e_.index + 1];
  const bool add_si_imm = next.kind == Kind::alu && next.sub == 0 && next.word && !next.rm_memory &&
                          next.rm == 6 && next.source == Source::imm;
  return add_si_imm && !(p_.live_after[e_.index + 1] & arith_flags) ? &next : nullptr;
}

void InstructionEmitter::add_to_si(const Insn& add, int32_t step, bool keep_flags) {
  const Operand imm = immediate(add, true);
  if (imm.isImm()) return step_index(x86::si, int32_t(int16_t(add.imm)) + step, keep_flags);
  if (keep_flags) return void(a_.lea(x86::si, x86::ptr(x86::rsi, x86::r11, 0, step)));
  a_.add(x86::si, x86::r11w);
  a_.add(x86::si, step);
}

// SI or DI by a string instruction's step: ADD, or where a compare's flags must stay, LEA
// (a 16-bit LEA is the slower of the two on some hosts).
void InstructionEmitter::step_index(const Gp& index, int32_t step, bool keep_flags) {
  if (keep_flags) return void(a_.lea(index, x86::ptr(index.r64(), step)));
  a_.add(index, step);
}

}  // namespace pc::jit::emit

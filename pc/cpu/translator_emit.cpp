// The region emitter: a region's blocks in plan order, each with its budget check and its
// instructions (translator_emit_insn.h), the edges between them (where flags still in the host
// flags go to R13 for the block that needs them) and the branches that end them; the code kept
// for after the main line follows the last block.
#include "pc/cpu/translator_emit.h"

#include <cstddef>
#include <vector>

#include "pc/cpu/translator_emit_insn.h"

namespace pc::jit {

namespace {

using namespace emit;

class RegionEmitter {
 public:
  RegionEmitter(CodeHolder& code, const Plan& plan, const Thunks& thunks, WindowStores window)
      : e_(code, plan, thunks, window),
        a_(e_.a),
        p_(plan),
        flags_(e_),
        mem_(e_),
        insns_(e_, flags_, mem_) {}

  void run() {
    const size_t n = p_.blocks.size();
    entry_.resize(n);
    taken_entry_.resize(n);
    after_check_.resize(n);
    const Block& first = p_.blocks[size_t(p_.entry)];
    // The region starts at its entry block's instructions: past its check, which the run
    // loop's budget has covered, and the taken branch's charge.
    if (p_.entry != 0 || first.check || first.taken_target)
      a_.jmp(made(after_check_, size_t(p_.entry)));
    for (size_t b = 0; b < n; ++b) emit_block(b);
    e_.emit_far_jumps();
  }
  WindowStores stores_inline() const {
    return e_.stores_inline ? e_.window : WindowStores::by_piece;
  }

 private:
  // Labels are made when something first goes there: a branch ahead, or the block itself.
  Label made(std::vector<Label>& labels, size_t b) {
    if (!labels[b].isValid()) labels[b] = a_.newLabel();
    return labels[b];
  }

  // A block that a taken branch enters and that starts with no check charges the branch and
  // its own cycles in one: the ways in that took no branch give the branch's cycles back first
  // (a loop's head and a join after a skip are mostly reached by the branch).
  static bool one_charge(const Block& block) {
    return block.taken_target && !block.check && !block.exit;
  }

  void emit_block(size_t b) {
    const Block& block = p_.blocks[b];
    flags_.clear();
    if (block.taken_target && !one_charge(block)) {
      a_.bind(made(taken_entry_, b));
      a_.add(acc, imm_cycles(isa::branch_taken, 0));
    }
    a_.bind(made(entry_, b));
    if (block.exit) {
      if (after_check_[b].isValid()) a_.bind(after_check_[b]);
      return leave_at(block.start);
    }
    if (block.check) {
      const Label out = a_.newLabel();
      a_.lea(x86::r11, x86::ptr(acc, int32_t(uint64_t(block.span) << acc_cycle_shift)));
      a_.cmp(x86::r11, x86::qword_ptr(st, int32_t(offsetof(State, limit))));
      a_.jae(out);
      e_.cold([&] {
        a_.bind(out);
        a_.mov(x86::byte_ptr(st, int32_t(offsetof(State, out_of_time))), 1);
        leave_at(block.start);
      });
    }
    if (after_check_[b].isValid()) a_.bind(after_check_[b]);
    if (one_charge(block)) {
      a_.sub(acc, imm_cycles(isa::branch_taken, 0));
      a_.bind(made(taken_entry_, b));
      a_.add(acc, imm_cycles(isa::branch_taken + block.cycles, block.count));
    } else {
      a_.add(acc, imm_cycles(block.cycles, block.count));
    }
    e_.block = b;
    for (uint32_t i = block.first; i < block.first + block.count; ++i) {
      e_.index = i;
      if (insns_.emit(i)) ++i;  // the next one was emitted with it
    }
    emit_end(b);
  }

  void leave_at(uint16_t ip) {
    a_.mov(x86::word_ptr(st, ip_offset), ip);
    e_.jmp(e_.thunks.exit);
  }

  // Where a branch to block `to` goes: its entry (by a taken branch, the one that charges it),
  // or a stub that first puts the live flags held in the host flags into R13.
  Label edge(int to, bool taken) {
    const Block& target = p_.blocks[size_t(to)];
    const uint16_t need = flags_.pending_of(target.live_in);
    if (need == 0) return taken ? made(taken_entry_, size_t(to)) : made(entry_, size_t(to));
    const Label stub = a_.newLabel();
    const HostFlags held = flags_.pending();
    e_.cold([&] {
      a_.bind(stub);
      flags_.materialize(need);
      a_.jmp(taken ? made(taken_entry_, size_t(to)) : made(entry_, size_t(to)));
    });
    flags_.set(held);
    return stub;
  }

  // Falls into block `to`: straight on when it is laid out next (and has no taken-branch
  // charge before its entry), else by a jump.
  void go_to(size_t from, int to) {
    const Block& target = p_.blocks[size_t(to)];
    flags_.materialize(flags_.pending_of(target.live_in));
    if (size_t(to) == from + 1 && (!target.taken_target || one_charge(target))) return;
    a_.jmp(made(entry_, size_t(to)));
  }

  void emit_end(size_t b) {
    const Block& block = p_.blocks[b];
    const Insn& last = p_.insns[block.first + block.count - 1];
    switch (last.kind) {
      case Kind::jcc:
        if (flags_.fused()) {
          a_.j(x86::CondCode(last.sub), edge(block.taken, true));
        } else {
          branch_on_r13(last.sub, edge(block.taken, true));
        }
        return go_to(b, block.next);
      case Kind::loop:
        return emit_loop(last, b);
      case Kind::jmp:
      case Kind::call:
        a_.jmp(edge(block.taken, false));
        return;
      case Kind::ret:
      case Kind::jmp_indirect:
      case Kind::call_indirect:
        return;  // left through the exit already
      default:
        return go_to(b, block.next);
    }
  }

  // Jcc on the guest flags in R13 (condition codes as the encoding numbers them).
  void branch_on_r13(unsigned cc, Label taken) {
    const bool negate = cc & 1;
    const unsigned pair = cc >> 1;
    if (pair < 6) {  // a flag or two, set
      a_.test(flags, isa::condition_reads(cc));
      a_.j(negate ? x86::CondCode::kZ : x86::CondCode::kNZ, taken);
      return;
    }
    // L and GE: SF != OF; LE and G: that or ZF.
    const Label not_taken = a_.newLabel();
    if (pair == 7) {
      a_.test(flags, zf);
      a_.jnz(negate ? not_taken : taken);
    }
    a_.mov(x86::r11d, flags);
    a_.shr(x86::r11d, 4);  // OF onto SF's place
    a_.xor_(x86::r11d, flags);
    a_.test(x86::r11d, sf);
    a_.j(negate ? x86::CondCode::kZ : x86::CondCode::kNZ, taken);
    a_.bind(not_taken);
  }

  void emit_loop(const Insn& in, size_t b) {
    const Block& block = p_.blocks[b];
    flags_.clear();  // the count's test replaces the host flags
    const Label taken = edge(block.taken, true);
    switch (in.opcode) {
      case 0xE3:  // JCXZ
        a_.test(x86::cx, x86::cx);
        a_.jz(taken);
        break;
      case 0xE2:
        a_.dec(x86::cx);
        a_.jnz(taken);
        break;
      default: {  // E1 LOOPZ, E0 LOOPNZ: CX not yet zero and ZF set (clear)
        const Label done = a_.newLabel();
        a_.dec(x86::cx);
        a_.jz(done);
        a_.test(flags, zf);
        a_.j(in.opcode == 0xE1 ? x86::CondCode::kNZ : x86::CondCode::kZ, taken);
        a_.bind(done);
        break;
      }
    }
    go_to(b, block.next);
  }

  Emission e_;
  x86::Assembler& a_;
  const Plan& p_;
  FlagTracker flags_;
  MemoryAccess mem_;
  InstructionEmitter insns_;
  std::vector<Label> entry_, taken_entry_, after_check_;
};

class RefuseErrors : public ErrorHandler {
 public:
  void handleError(Error, const char*, BaseEmitter*) override { failed = true; }
  bool failed = false;
};

}  // namespace

bool emit_region(CodeHolder& code, const Plan& plan, const Thunks& thunks, WindowStores window,
                 WindowStores& stores_inline) {
  RefuseErrors errors;
  code.setErrorHandler(&errors);
  RegionEmitter emitter(code, plan, thunks, window);
  emitter.run();
  stores_inline = emitter.stores_inline();
  code.resetErrorHandler();
  return !errors.failed;
}

}  // namespace pc::jit

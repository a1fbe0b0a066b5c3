#include "pc/cpu/translator_emit.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "pc/cpu/cost.h"
#include "pc/memory.h"

namespace pc::jit {

namespace {

using namespace asmjit;
using x86::Gp;
using x86::Mem;
using Id = x86::Inst::Id;

// Guest registers by encoding number.
const Gp g16[8] = {x86::ax, x86::cx, x86::dx, x86::bx, x86::r8w, x86::bp, x86::si, x86::di};
const Gp g32[8] = {x86::eax, x86::ecx, x86::edx, x86::ebx, x86::r8d, x86::ebp, x86::esi, x86::edi};
const Gp g64[8] = {x86::rax, x86::rcx, x86::rdx, x86::rbx, x86::r8, x86::rbp, x86::rsi, x86::rdi};
const Gp g8[8] = {x86::al, x86::cl, x86::dl, x86::bl, x86::ah, x86::ch, x86::dh, x86::bh};

const Gp& acc = x86::r12;
const Gp& flags = x86::r13d;
const Gp& ram = x86::r14;
const Gp& st = x86::r15;

constexpr uint16_t cf = 0x0001, pf = 0x0004, af = 0x0010, zf = 0x0040, sf = 0x0080, of = 0x0800,
                   df = 0x0400, iflag = 0x0200;
constexpr uint16_t logic_flags = arith_flags & ~af;  // exact in host flags after AND, OR, XOR, TEST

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
constexpr int32_t video_plane_offset = int32_t(offsetof(State, video_plane));
constexpr int32_t video_mode_offset = int32_t(offsetof(State, video_mode));
// The guest registers the host's calling convention does not preserve.
const Gp caller_saved[6] = {x86::rax, x86::rcx, x86::rdx, x86::rsi, x86::rdi, x86::r8};

void store_registers(x86::Assembler& a) {
  for (unsigned n = 0; n < 8; ++n) a.mov(x86::word_ptr(st, reg_offset[n]), g16[n]);
  a.mov(x86::word_ptr(st, flags_offset), x86::r13w);
}
void load_registers(x86::Assembler& a) {
  for (unsigned n = 0; n < 8; ++n) a.movzx(g32[n], x86::word_ptr(st, reg_offset[n]));
  a.movzx(flags, x86::word_ptr(st, flags_offset));
}

// Which guest flags the host flags hold right now: `valid` exactly, `zero` as the guest's 0 that
// the host left undefined (AF after a logical operation).
struct HostFlags {
  uint16_t valid = 0, zero = 0;
};

// A memory operand's 16-bit offset: known here, or computed into a register.
struct Offset {
  bool constant = false;
  uint16_t value = 0;
  Gp in;  // when valid, a guest register that holds it (and was not copied)
};

// A prepared access: the host operand, or none when the access always leaves the fast path.
// Where it is (`linear`, or `index` plus `base`) serves a store to the video window.
struct Access {
  bool always_slow = false;
  Mem mem;
  bool constant = false;
  uint32_t linear = 0, base = 0;
  Gp index;
  bool to_video = false;  // the check may go to the video store
};

// How an instruction meets the host flags that hold guest flags not yet in R13.
enum class Flow {
  transparent,  // touches no flag
  fusable,      // reads its flags from the host flags when they hold them (Jcc, ADC/SBB r,r/imm)
  keeps_carry,  // INC/DEC of a register: leaves the host CF as it is
  clobbers,     // anything else
};

class RegionEmitter {
 public:
  RegionEmitter(CodeHolder& code, const Plan& plan, const Thunks& thunks)
      : a_(&code), p_(plan), t_(thunks) {}

  void run() {
    const size_t n = p_.blocks.size();
    for (size_t b = 0; b < n; ++b) {
      entry_.push_back(a_.newLabel());
      taken_entry_.push_back(a_.newLabel());
      after_check_.push_back(a_.newLabel());
    }
    a_.jmp(after_check_[size_t(p_.entry)]);
    for (size_t b = 0; b < n; ++b) emit_block(b);
    for (size_t c = 0; c < cold_.size(); ++c) cold_[c]();
  }

 private:
  // ---- blocks and edges -------------------------------------------------------------------

  void emit_block(size_t b) {
    const Block& block = p_.blocks[b];
    pending_ = {};
    if (block.taken_target) {
      a_.bind(taken_entry_[b]);
      a_.add(acc, imm_cycles(cost::profile.branch_taken, 0));
    }
    a_.bind(entry_[b]);
    if (block.exit) {
      a_.bind(after_check_[b]);
      return leave_at(block.start);
    }
    if (block.check) {
      const Label out = a_.newLabel();
      a_.lea(x86::r11, x86::ptr(acc, int32_t(uint64_t(block.span) << acc_cycle_shift)));
      a_.cmp(x86::r11, x86::qword_ptr(st, int32_t(offsetof(State, limit))));
      a_.jae(out);
      cold([this, out, start = block.start] {
        a_.bind(out);
        a_.mov(x86::byte_ptr(st, int32_t(offsetof(State, out_of_time))), 1);
        leave_at(start);
      });
    }
    a_.bind(after_check_[b]);
    a_.add(acc, imm_cycles(block.cycles, block.count));
    block_ = b;
    for (uint32_t i = block.first; i < block.first + block.count; ++i) {
      index_ = i;
      if (std::exchange(skip_, false)) continue;
      emit_insn(i);
    }
    emit_end(b);
  }

  static Imm imm_cycles(uint32_t cycles, uint32_t count) {
    return Imm(int64_t((uint64_t(cycles) << acc_cycle_shift) | count));
  }

  void leave_at(uint16_t ip) {
    a_.mov(x86::word_ptr(st, ip_offset), ip);
    a_.jmp(Imm(t_.exit));
  }

  // Where a branch to block `to` goes: its entry, or a stub that first puts the live flags
  // held in the host flags into R13 (and charges the taken branch).
  Label edge(int to, bool taken) {
    const Block& target = p_.blocks[size_t(to)];
    const uint16_t need = uint16_t((pending_.valid | pending_.zero) & target.live_in);
    if (need == 0) return taken ? taken_entry_[size_t(to)] : entry_[size_t(to)];
    const Label stub = a_.newLabel();
    cold([this, stub, need, held = pending_, taken, to] {
      a_.bind(stub);
      pending_ = held;
      materialize(need);
      if (taken) a_.add(acc, imm_cycles(cost::profile.branch_taken, 0));
      a_.jmp(entry_[size_t(to)]);
    });
    return stub;
  }

  // Falls into block `to`: straight on when it is laid out next (and has no taken-branch
  // prefix before its entry), else by a jump.
  void go_to(size_t from, int to) {
    const Block& target = p_.blocks[size_t(to)];
    materialize(uint16_t((pending_.valid | pending_.zero) & target.live_in));
    if (size_t(to) == from + 1 && !target.taken_target) return;
    a_.jmp(entry_[size_t(to)]);
  }

  void emit_end(size_t b) {
    const Block& block = p_.blocks[b];
    const Insn& last = p_.insns[block.first + block.count - 1];
    switch (last.kind) {
      case Kind::jcc:
        if (fused_) {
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
    static constexpr uint16_t masks[6] = {of, cf, zf, cf | zf, sf, pf};
    const bool negate = cc & 1;
    const unsigned pair = cc >> 1;
    if (pair < 6) {
      a_.test(flags, masks[pair]);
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
    pending_ = {};  // the count's test replaces the host flags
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

  // ---- flags ------------------------------------------------------------------------------

  // Puts the flags of `need` that the host flags hold into R13 (AF of a logical operation as 0).
  void materialize(uint16_t need) {
    const uint16_t take = need & pending_.valid;
    const uint16_t clear = need & pending_.zero & ~take;
    if (!take && !clear) return;
    if (take) {
      a_.pushfq();
      a_.pop(x86::r11);
      a_.and_(x86::r11d, take);
      a_.and_(flags, ~uint32_t(take | clear));
      a_.or_(flags, x86::r11d);
    } else {
      a_.and_(flags, ~uint32_t(clear));
    }
    pending_ = {};
  }

  // The host flags as R13 has the guest's, where code after a slow path reads them.
  void host_flags_from_r13() {
    a_.mov(x86::r11d, flags);
    a_.and_(x86::r11d, arith_flags);
    a_.push(x86::r11);
    a_.popfq();
  }

  Flow flow(const Insn& in) const {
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

  // Before an instruction: the live flags the host holds go to R13 unless the instruction keeps
  // them there or reads them from there directly.
  void before(const Insn& in) {
    fused_ = false;
    const uint16_t live_in = uint16_t(in.uses | (p_.live_after[index_] & ~in.defines));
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

  // ---- slow paths -------------------------------------------------------------------------

  // The slow path of the current instruction: the interpreter runs it, then the region goes on
  // at `resume` (or leaves, for a transfer whose target the interpreter set), unless the run
  // rewrote the region's own bytes.
  struct SlowPath {
    Label slow, resume;
  };
  // `then` is emitted before going on (what the fast path also did past the instruction).
  SlowPath slow_path(bool leaves = false, std::function<void()> then = {}) {
    const SlowPath sp{a_.newLabel(), a_.newLabel()};
    const Insn& in = p_.insns[index_];
    const bool restores = in.defines != 0;
    cold([this, sp, leaves, restores, then, ip = in.ip, rest = rest_of_block()] {
      a_.bind(sp.slow);
      call_step(ip, rest, restores);
      if (then) then();
      leaves ? a_.jmp(Imm(t_.exit)) : a_.jmp(sp.resume);
    });
    return sp;
  }

  // The step thunk leaves the region itself when the instruction rewrote it, taking `rest`
  // (the block's instructions after it, counted at the block's start) back off the count.
  void call_step(uint16_t ip, uint32_t rest, bool restores_host_flags) {
    a_.mov(x86::r11d, ip);
    a_.mov(x86::r10d, rest);
    a_.call(Imm(restores_host_flags ? t_.step_flags : t_.step));
  }

  uint32_t rest_of_block() const {
    const Block& block = p_.blocks[block_];
    uint32_t cycles = 0, count = 0;
    for (uint32_t i = index_ + 1; i < block.first + block.count; ++i)
      cycles += p_.insns[i].cycles, ++count;
    return uint32_t((uint64_t(cycles) << acc_cycle_shift) | count);
  }

  // The whole instruction by the interpreter.
  void in_place() {
    call_step(p_.insns[index_].ip, rest_of_block(), false);
    pending_ = {};
  }

  // ---- memory -----------------------------------------------------------------------------

  // The offset of the r/m memory operand into `r`, or a constant, or (`may_stay`) the one
  // register it is.
  Offset ea_offset(const Insn& in, const Gp& r, bool may_stay = false) {
    if (in.form == isa::plain_address) return {true, in.disp, {}};
    const isa::AddressForm& form = isa::address_forms[in.form];
    const Gp& base = g64[form.base];
    if (form.index != isa::no_register) {
      a_.lea(r, x86::ptr(base, g64[form.index], 0, int32_t(in.disp)));
      a_.movzx(r, r.r16());
    } else if (in.disp != 0) {
      a_.lea(r, x86::ptr(base, int32_t(in.disp)));
      a_.movzx(r, r.r16());
    } else if (may_stay) {
      return {false, 0, base.r32()};
    } else {
      a_.mov(r, base.r32());
    }
    return {false, 0, {}};
  }

  // Checks an access of `word ? 2 : 1` bytes at `off` in segment `seg` and returns its host
  // operand: plain RAM below the video window, without a word's wrap at offset FFFFh and, for a
  // store, on a page without code. Otherwise it jumps to `slow`, or for an address past plain
  // RAM to `video` where a byte store has one. `r` holds a computed offset and afterwards what
  // the operand indexes with; R11 is scratch.
  Access prepare(Offset off, const Gp& r, uint8_t seg, bool word, bool store, Label slow,
                 const Label* video = nullptr) {
    const uint32_t size = word ? 2 : 1;
    const uint32_t last_byte = plain_ram_end - size;  // the last linear address that fits
    Access access;
    access.index = r;
    const Label past_ram = video ? *video : slow;
    access.to_video = video != nullptr;
    const auto always_slow = [&](Label to) {
      a_.jmp(to);
      access.always_slow = true;
      return access;
    };
    if (p_.segment_known(seg, index_)) {
      const uint32_t base = p_.segment_base(seg, index_);
      access.base = base;
      const Gp& idx = off.in.isValid() ? off.in : r;
      access.index = idx;
      if (off.constant) {
        const uint32_t linear = base + off.value;
        access.constant = true;
        access.linear = linear;
        if (word && off.value == 0xFFFF) return always_slow(slow);
        if (linear > last_byte) return always_slow(past_ram);
        if (checked(store)) {
          const uint32_t page = linear >> Memory::code_page_bits;
          const bool two = ((linear + size - 1) >> Memory::code_page_bits) != page;
          a_.cmp(x86::ptr(ram, marks_offset + int32_t(page), two ? 2 : 1), 0);
          a_.jne(slow);
        }
        access.mem = x86::ptr(ram, int32_t(linear), size);
        return access;
      }
      if (base > last_byte) return always_slow(past_ram);
      const uint32_t bound = std::min<uint32_t>(0x10000 - size, last_byte - base);
      if (bound < 0xFFFF) {
        a_.cmp(idx, bound);
        a_.ja(past_ram);
      }
      if (checked(store)) mark_check(idx, int32_t(base), size, slow);
      access.mem = x86::ptr(ram, idx.r64(), 0, int32_t(base), size);
      return access;
    }
    if (off.in.isValid()) a_.mov(r, off.in);
    if (off.constant) {
      if (word && off.value == 0xFFFF) return always_slow(slow);
      a_.mov(r, off.value);
    } else if (word) {
      a_.cmp(r, 0xFFFF);
      a_.je(slow);
    }
    a_.add(r, x86::dword_ptr(st, base_offset(seg)));
    a_.cmp(r, last_byte);
    a_.ja(past_ram);
    if (checked(store)) mark_check(r, 0, size, slow);
    access.mem = x86::ptr(ram, r.r64(), 0, 0, size);
    return access;
  }

  // A store of the current instruction whose page marks the code checks.
  bool checked(bool store) const { return store && !p_.unchecked_store[index_]; }

  // The page mark of linear address r + disp (and of the next page, for a word) is clear.
  void mark_check(const Gp& r, int32_t disp, uint32_t size, Label slow) {
    a_.lea(x86::r11d, x86::ptr(r.r64(), disp));
    a_.shr(x86::r11d, Memory::code_page_bits);
    a_.cmp(x86::ptr(ram, x86::r11, 0, marks_offset, size), 0);
    a_.jne(slow);
  }

  // The address may stay in the register it is in unless the instruction swaps that register's
  // halves for a byte operand (with_byte_reg).
  Access rm_access(const Insn& in, bool store, Label slow, const Label* video = nullptr) {
    const bool swaps = !in.word && in.source == Source::reg && in.reg >= 4;
    return prepare(ea_offset(in, x86::r9d, !swaps), x86::r9d, in.seg, in.word, store, slow, video);
  }

  // The video store of a byte store whose check found its address past plain RAM: in the
  // window, the video thunk stores `value()` (into R9B; it may use R9) and the region goes on at
  // `resume`; anywhere else the slow path runs the instruction.
  template <class Value>
  void video_store(Label video, const Access& at, Label slow, Label resume, Value value) {
    cold([this, video, at, slow, resume, value] {
      a_.bind(video);
      if (at.constant) {
        a_.mov(x86::r11d, at.linear - Memory::video_base);
      } else {
        a_.lea(x86::r11d, x86::ptr(at.index.r64(), int32_t(at.base - Memory::video_base)));
      }
      a_.cmp(x86::r11d, 0xFFFF);
      a_.ja(slow);
      const Operand v = value();
      if (v.isImm()) {
        a_.mov(x86::r9d, v.as<Imm>().valueAs<uint8_t>());
      } else if (v.as<Gp>().isGpbHi()) {
        a_.mov(x86::r9d, g32[v.as<Gp>().id()]);
        a_.shr(x86::r9d, 8);
      } else if (v.as<Gp>().id() != x86::r9.id()) {
        a_.movzx(x86::r9d, v.as<Gp>());
      }
      a_.call(Imm(t_.video_byte));
      a_.jmp(resume);
    });
  }

  // The stack word a push writes: offset SP - 2 into `r`.
  Access push_access(const Gp& r, Label slow) {
    a_.lea(r, x86::ptr(x86::r8, -2));
    a_.movzx(r, r.r16());
    return prepare({}, r, seg_ss, true, true, slow);
  }
  Access pop_access(const Gp& r, Label slow) {
    a_.mov(r, x86::r8d);
    return prepare({}, r, seg_ss, true, false, slow);
  }

  // ---- operands ---------------------------------------------------------------------------

  static Gp reg(unsigned n, bool word) { return word ? g16[n] : g8[n]; }

  // A register loaded from memory: a word one whole (zero-extended), so that it does not wait
  // for its old value; a byte one into its half.
  void load(const Gp& r, const Mem& m) {
    if (r.isGpw()) return void(a_.movzx(r.r32(), m));
    a_.mov(r, m);
  }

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
  Operand immediate(const Insn& in, bool word) {
    if (!in.live_imm) return Imm(word ? int64_t(int16_t(in.imm)) : int64_t(int8_t(in.imm)));
    const int32_t at = int32_t(p_.linear(uint16_t(in.ip + in.imm_offset)));
    if (in.imm_signed8) {
      a_.movsx(x86::r11d, x86::byte_ptr(ram, at));
    } else if (in.imm_size == 2) {
      a_.movzx(x86::r11d, x86::word_ptr(ram, at));
    } else {
      a_.movzx(x86::r11d, x86::byte_ptr(ram, at));
    }
    return word ? Operand(x86::r11w) : Operand(x86::r11b);
  }
  static bool is_reg(const Operand& o) { return o.isReg(); }

  // ---- instructions -----------------------------------------------------------------------

  void emit_insn(uint32_t i) {
    const Insn& in = p_.insns[i];
    before(in);
    switch (in.kind) {
      case Kind::alu:
      case Kind::test:
        return emit_alu(in);
      case Kind::inc_dec:
      case Kind::not_neg:
        return emit_unary(in);
      case Kind::mul:
        return emit_mul(in);
      case Kind::imul3:
        return emit_imul3(in);
      case Kind::shift:
        return emit_shift(in);
      case Kind::mov:
        return emit_mov(in);
      case Kind::mov_to_sreg:
        return emit_mov_to_sreg(in);
      case Kind::mov_from_sreg:
        return emit_mov_from_sreg(in);
      case Kind::lea:
        if (in.form == isa::plain_address) return void(a_.mov(g16[in.reg], in.disp));
        return void(a_.lea(g16[in.reg], lea_address(in)));
      case Kind::load_far:
        return emit_load_far(in);
      case Kind::xchg:
        return emit_xchg(in);
      case Kind::xlat:
        return emit_xlat(in);
      case Kind::cbw:
        return void(a_.cbw());
      case Kind::cwd:
        return void(a_.cwd());
      case Kind::push:
      case Kind::pushf:
        return emit_push(in);
      case Kind::pop:
        return emit_pop(in);
      case Kind::flag_op:
        return emit_flag_op(in);
      case Kind::string:
        return emit_string(in);
      case Kind::call:
        return emit_call(in);
      case Kind::ret:
        return emit_ret(in);
      case Kind::jmp_indirect:
      case Kind::call_indirect:
        return emit_indirect(in);
      case Kind::in_place:
        return in_place();
      case Kind::jcc:
      case Kind::jmp:
      case Kind::loop:
      case Kind::exit:
        return;  // at the block's end
    }
  }

  Mem lea_address(const Insn& in) {
    const isa::AddressForm& form = isa::address_forms[in.form];
    const Gp& base = g64[form.base];
    if (form.index == isa::no_register) return x86::ptr(base, int32_t(in.disp));
    return x86::ptr(base, g64[form.index], 0, int32_t(in.disp));
  }

  void emit_alu(const Insn& in) {
    static constexpr Id ops[8] = {x86::Inst::kIdAdd, x86::Inst::kIdOr,  x86::Inst::kIdAdc,
                                  x86::Inst::kIdSbb, x86::Inst::kIdAnd, x86::Inst::kIdSub,
                                  x86::Inst::kIdXor, x86::Inst::kIdCmp};
    const bool test = in.kind == Kind::test;
    const Id id = test ? Id(x86::Inst::kIdTest) : ops[in.sub];
    const bool carry_in = !test && (in.sub == 2 || in.sub == 3);
    const bool logic = test || in.sub == 1 || in.sub == 4 || in.sub == 6;
    const auto carry = [&] {
      if (carry_in && !fused_) a_.bt(flags, 0);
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
      const SlowPath sp = slow_path();
      const Access m = rm_access(in, in.stores, sp.slow);
      if (!m.always_slow) {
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
      a_.bind(sp.resume);
    }
    pending_ = logic ? HostFlags{logic_flags, af} : HostFlags{arith_flags, 0};
  }

  // INC, DEC, NOT, NEG.
  void emit_unary(const Insn& in) {
    static constexpr Id ops[4] = {x86::Inst::kIdInc, x86::Inst::kIdDec, x86::Inst::kIdNot,
                                  x86::Inst::kIdNeg};
    const unsigned which = in.sub;  // 0 INC, 1 DEC, 2 NOT, 3 NEG
    const Id id = ops[which];
    const HostFlags held = pending_;
    if (!in.rm_memory) {
      a_.emit(id, reg(in.rm, in.word));
    } else {
      const SlowPath sp = slow_path();
      const Access m = rm_access(in, true, sp.slow);
      if (!m.always_slow) a_.emit(id, m.mem);
      a_.bind(sp.resume);
    }
    switch (which) {
      case 0:
      case 1:  // the host CF stays what it was, which is right only if it held the guest's
        pending_ = {uint16_t((arith_flags & ~cf) | (in.rm_memory ? 0 : held.valid & cf)), 0};
        return;
      case 2:
        if (in.rm_memory) pending_ = {};
        return;
      default:
        pending_ = {arith_flags, 0};
        return;
    }
  }

  // After MUL or IMUL: the host gives CF and OF; SF, ZF and PF come from the low half of the
  // product (`low`) and AF is 0, worked out only where something reads them.
  void after_multiply(const Gp& low) {
    pending_ = {uint16_t(cf | of), 0};
    const uint16_t live = p_.live_after[index_];
    if (!(live & (sf | zf | pf | af))) return;
    materialize(live & (cf | of));
    a_.test(low, low);
    pending_ = {uint16_t(sf | zf | pf), af};
  }

  void emit_mul(const Insn& in) {
    const Id id = in.sub == 4 ? Id(x86::Inst::kIdMul) : Id(x86::Inst::kIdImul);
    if (!in.rm_memory) {
      a_.emit(id, reg(in.rm, in.word));
    } else {
      const SlowPath sp = slow_path();
      const Access m = rm_access(in, false, sp.slow);
      if (!m.always_slow) a_.emit(id, m.mem);
      a_.bind(sp.resume);
    }
    after_multiply(in.word ? Gp(x86::ax) : Gp(x86::al));
  }

  void emit_imul3(const Insn& in) {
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
      const SlowPath sp = slow_path();
      const Access m = rm_access(in, false, sp.slow);
      if (!m.always_slow) multiply(m.mem);
      a_.bind(sp.resume);
    }
    after_multiply(d);
  }

  // With its flags read later, or a count patched into the code, a shift is the interpreter's;
  // otherwise the host shifts the same way.
  void emit_shift(const Insn& in) {
    if ((p_.live_after[index_] & arith_flags) || in.live_imm) return in_place();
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
      const SlowPath sp = slow_path();
      const Access m = rm_access(in, true, sp.slow);
      if (!m.always_slow) {
        if (carry_in) a_.bt(flags, 0);
        a_.emit(id, m.mem, count);
      }
      a_.bind(sp.resume);
    }
    pending_ = {};
  }

  void emit_mov(const Insn& in) {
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
    const SlowPath sp = slow_path();
    const bool byte_store = in.stores && !in.word;
    const Label video = a_.newLabel();
    const Access m = rm_access(in, in.stores, sp.slow, byte_store ? &video : nullptr);
    if (byte_store) {
      video_store(video, m, sp.slow, sp.resume, [this, in]() -> Operand {
        if (in.source == Source::reg) return g8[in.reg];
        if (!in.live_imm) return Imm(int64_t(int8_t(in.imm)));
        a_.movzx(x86::r9d, x86::byte_ptr(ram, int32_t(p_.linear(uint16_t(in.ip + in.imm_offset)))));
        return x86::r9b;
      });
    }
    if (!m.always_slow) {
      if (in.source == Source::imm) {
        const Operand s = immediate(in, in.word);
        if (is_reg(s)) {
          a_.mov(m.mem, s.as<Gp>());
        } else {
          a_.mov(m.mem, s.as<Imm>());
        }
      } else {
        with_reg(in.reg, in.word,
                 [&](const Gp& r) { in.to_reg ? load(r, m.mem) : void(a_.mov(m.mem, r)); });
      }
    }
    a_.bind(sp.resume);
    pending_ = {};
  }

  // A segment register and its base from the low word of R11.
  void set_segment(unsigned seg) {
    a_.mov(x86::word_ptr(st, sreg_offset[seg]), x86::r11w);
    a_.shl(x86::r11d, 4);
    a_.mov(x86::dword_ptr(st, base_offset(seg)), x86::r11d);
  }

  void emit_mov_to_sreg(const Insn& in) {
    if (!in.rm_memory) {
      a_.movzx(x86::r11d, g16[in.rm]);
      set_segment(in.reg);
    } else {
      const SlowPath sp = slow_path();
      const Access m = rm_access(in, false, sp.slow);
      if (!m.always_slow) {
        a_.movzx(x86::r11d, m.mem);
        set_segment(in.reg);
      }
      a_.bind(sp.resume);
    }
    pending_ = {};
  }

  void emit_mov_from_sreg(const Insn& in) {
    const Mem sreg = x86::word_ptr(st, sreg_offset[in.reg]);
    if (!in.rm_memory) return void(a_.movzx(g32[in.rm], sreg));
    const SlowPath sp = slow_path();
    const Access m = rm_access(in, true, sp.slow);
    if (!m.always_slow) {
      a_.movzx(x86::r11d, sreg);
      a_.mov(m.mem, x86::r11w);
    }
    a_.bind(sp.resume);
    pending_ = {};
  }

  // LES, LDS: the offset word, then the segment word two bytes on (within the segment).
  void emit_load_far(const Insn& in) {
    const SlowPath sp = slow_path();
    const Offset first = ea_offset(in, x86::r9d);
    Offset second = first;
    if (first.constant) {
      second.value = uint16_t(first.value + 2);
    } else {
      a_.lea(x86::r10d, x86::ptr(x86::r9, 2));
      a_.movzx(x86::r10d, x86::r10w);
    }
    const Access low = prepare(first, x86::r9d, in.seg, true, false, sp.slow);
    const Access high =
        low.always_slow ? low : prepare(second, x86::r10d, in.seg, true, false, sp.slow);
    if (!high.always_slow) {
      a_.movzx(x86::r11d, high.mem);
      a_.movzx(g32[in.reg], low.mem);
      set_segment(in.sub);
    }
    a_.bind(sp.resume);
    pending_ = {};
  }

  void emit_xchg(const Insn& in) {
    if (!in.rm_memory) {
      if (in.rm != in.reg) a_.xchg(reg(in.rm, in.word), reg(in.reg, in.word));
      return;
    }
    const SlowPath sp = slow_path();
    const Access m = rm_access(in, true, sp.slow);
    if (!m.always_slow) {
      const Gp t = in.word ? Gp(x86::r11w) : Gp(x86::r11b);
      a_.movzx(x86::r11d, m.mem);
      with_reg(in.reg, in.word, [&](const Gp& r) {
        a_.mov(m.mem, r);
        a_.mov(r, t);
      });
    }
    a_.bind(sp.resume);
    pending_ = {};
  }

  void emit_xlat(const Insn& in) {
    const SlowPath sp = slow_path();
    a_.movzx(x86::r9d, x86::al);
    a_.add(x86::r9d, x86::ebx);
    a_.movzx(x86::r9d, x86::r9w);
    const Access m = prepare({}, x86::r9d, in.seg, false, false, sp.slow);
    if (!m.always_slow) a_.mov(x86::al, m.mem);
    a_.bind(sp.resume);
    pending_ = {};
  }

  // PUSH of a register, segment register, immediate or memory word, and PUSHF.
  void emit_push(const Insn& in) {
    const SlowPath sp = slow_path();
    const bool from_memory = in.kind == Kind::push && in.source == Source::none && in.rm_memory;
    Access source;
    if (from_memory) source = rm_access(in, false, sp.slow);
    const Access stack = source.always_slow ? source : push_access(x86::r10d, sp.slow);
    if (!stack.always_slow) {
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
    a_.bind(sp.resume);
    pending_ = {};
  }

  // POP into a register, ES or DS, or memory. The new SP is set before a popped SP replaces it.
  void emit_pop(const Insn& in) {
    const SlowPath sp = slow_path();
    const Access stack = pop_access(x86::r9d, sp.slow);
    Access dest;
    if (!stack.always_slow && in.rm_memory) {
      dest = prepare(ea_offset(in, x86::r10d), x86::r10d, in.seg, true, true, sp.slow);
    }
    if (!stack.always_slow && !dest.always_slow) {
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
    a_.bind(sp.resume);
    pending_ = {};
  }

  void emit_flag_op(const Insn& in) {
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
    pending_ = {};
  }

  // MOVS CMPS STOS LODS SCAS once, in the direction known here. A byte stored to the video
  // window comes back to the steps.
  void emit_string(const Insn& in) {
    const int8_t direction = p_.known[index_].df;
    if (direction < 0) return in_place();
    const int32_t step = (direction ? -1 : 1) * (in.word ? 2 : 1);
    const unsigned op = in.opcode & 0xFE;
    const bool from_source = op == 0xA4 || op == 0xA6 || op == 0xAC;
    const bool to_dest = op != 0xAC;  // every form but LODS meets ES:DI
    const bool byte_store = in.stores && !in.word;
    const Insn* add = from_source ? add_to_si_next() : nullptr;
    const SlowPath sp =
        slow_path(false, add ? std::function<void()>([this, add, keep = in.defines != 0] {
                    add_to_si(*add, 0, keep);
                  })
                             : nullptr);
    const Label video = a_.newLabel(), stored = a_.newLabel();
    Access source, dest;
    if (from_source)
      source = prepare({false, 0, x86::esi}, x86::r9d, in.seg, in.word, false, sp.slow);
    if (to_dest && !source.always_slow) {
      dest = prepare({false, 0, x86::edi}, x86::r10d, seg_es, in.word, in.stores, sp.slow,
                     byte_store ? &video : nullptr);
    }
    const bool fast = !source.always_slow && !dest.always_slow;
    if (byte_store && !source.always_slow) {
      // The stored byte: AL, or the source's, loaded again once the address is known.
      video_store(video, dest, sp.slow, stored, [this, op, source]() -> Operand {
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
    if (fast || (byte_store && !source.always_slow)) {
      a_.bind(stored);
      const bool keep_flags = in.defines != 0;
      if (add) {
        add_to_si(*add, step, keep_flags);
      } else if (from_source) {
        step_index(x86::si, step, keep_flags);
      }
      if (to_dest) step_index(x86::di, step, keep_flags);
    }
    a_.bind(sp.resume);
    pending_ = in.defines ? HostFlags{arith_flags, 0} : HostFlags{};
    skip_ = add != nullptr;
  }

  // ADD SI,imm right after a string instruction, its flags read by nothing: one LEA with the
  // string instruction's own step (the line copier's pairs).
  const Insn* add_to_si_next() const {
    const Block& block = p_.blocks[block_];
    if (index_ + 1 >= block.first + block.count) return nullptr;
    const Insn& next = p_.insns[index_ + 1];
    const bool add_si_imm = next.kind == Kind::alu && next.sub == 0 && next.word &&
                            !next.rm_memory && next.rm == 6 && next.source == Source::imm;
    return add_si_imm && !(p_.live_after[index_ + 1] & arith_flags) ? &next : nullptr;
  }
  void add_to_si(const Insn& add, int32_t step, bool keep_flags) {
    const Operand imm = immediate(add, true);
    if (imm.isImm()) return step_index(x86::si, int32_t(int16_t(add.imm)) + step, keep_flags);
    if (keep_flags) return void(a_.lea(x86::si, x86::ptr(x86::rsi, x86::r11, 0, step)));
    a_.add(x86::si, x86::r11w);
    a_.add(x86::si, step);
  }
  // SI or DI by a string instruction's step: ADD, or where a compare's flags must stay, LEA
  // (a 16-bit LEA is the slower of the two on some hosts).
  void step_index(const Gp& index, int32_t step, bool keep_flags) {
    if (keep_flags) return void(a_.lea(index, x86::ptr(index.r64(), step)));
    a_.add(index, step);
  }

  void emit_call(const Insn& in) {
    const SlowPath sp = slow_path();
    const Access stack = push_access(x86::r10d, sp.slow);
    if (!stack.always_slow) {
      a_.mov(stack.mem, in.next_ip());
      a_.mov(x86::r8d, x86::r10d);
    }
    a_.bind(sp.resume);
    pending_ = {};
  }

  // RET, and RETF, which pops CS from the word after IP (within the stack segment).
  void emit_ret(const Insn& in) {
    const SlowPath sp = slow_path(true);
    const bool far = in.sub == 1;
    const Access stack = pop_access(x86::r9d, sp.slow);
    Access cs = stack;
    if (far && !stack.always_slow) {
      a_.lea(x86::r10d, x86::ptr(x86::r8, 2));
      a_.movzx(x86::r10d, x86::r10w);
      cs = prepare({}, x86::r10d, seg_ss, true, false, sp.slow);
    }
    if (!cs.always_slow) {
      a_.movzx(x86::r11d, stack.mem);
      a_.mov(x86::word_ptr(st, ip_offset), x86::r11w);
      if (far) {
        a_.movzx(x86::r11d, cs.mem);
        a_.mov(x86::word_ptr(st, sreg_offset[seg_cs]), x86::r11w);
      }
      a_.add(x86::r8w, far ? 4 : 2);
      if (in.imm_size)
        a_.emit(x86::Inst::kIdAdd, x86::r8w, immediate(in, true));  // the bytes RET releases
      a_.jmp(Imm(t_.exit));
    }
    a_.bind(sp.resume);
  }

  // JMP and CALL through a register or memory word.
  void emit_indirect(const Insn& in) {
    const SlowPath sp = slow_path(true);
    const bool call = in.kind == Kind::call_indirect;
    Access target;
    if (in.rm_memory) target = rm_access(in, false, sp.slow);
    Access stack;
    if (call && !target.always_slow) stack = push_access(x86::r10d, sp.slow);
    if (!target.always_slow && !stack.always_slow) {
      in.rm_memory ? a_.movzx(x86::r11d, target.mem) : a_.mov(x86::r11d, g32[in.rm]);
      if (call) {
        a_.mov(stack.mem, in.next_ip());
        a_.mov(x86::r8d, x86::r10d);
      }
      a_.mov(x86::word_ptr(st, ip_offset), x86::r11w);
      a_.jmp(Imm(t_.exit));
    }
    a_.bind(sp.resume);
  }

  template <class F>
  void cold(F f) {
    cold_.push_back(std::function<void()>(std::move(f)));
  }

  x86::Assembler a_;
  const Plan& p_;
  const Thunks& t_;
  std::vector<Label> entry_, taken_entry_, after_check_;
  std::vector<std::function<void()>> cold_;
  HostFlags pending_;
  bool fused_ = false;
  bool skip_ = false;  // the next instruction was emitted with this one
  size_t block_ = 0;
  uint32_t index_ = 0;
};

class RefuseErrors : public ErrorHandler {
 public:
  void handleError(Error, const char*, BaseEmitter*) override { failed = true; }
  bool failed = false;
};

}  // namespace

ThunkLabels emit_thunks(CodeHolder& code, StepHelper step, VideoHelper video) {
  x86::Assembler a(&code);
  const ThunkLabels labels{a.newLabel(), a.newLabel(), a.newLabel(), a.newLabel(), a.newLabel()};
  static const Gp saved[6] = {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15};

  a.bind(labels.enter);  // the call left RSP 8 below a multiple of 16; six pushes and 8 more
  for (const Gp& r : saved) a.push(r);
  a.sub(x86::rsp, 8);
  a.mov(st, x86::rdi);
  a.mov(x86::qword_ptr(st, int32_t(offsetof(State, stack))), x86::rsp);
  a.mov(x86::r11, x86::rsi);  // RSI is guest SI from here on
  a.mov(ram, x86::qword_ptr(st, int32_t(offsetof(State, ram))));
  load_registers(a);
  a.xor_(x86::r12d, x86::r12d);
  a.jmp(x86::r11);

  a.bind(labels.exit);
  store_registers(a);
  a.mov(x86::qword_ptr(st, int32_t(offsetof(State, acc))), acc);
  a.add(x86::rsp, 8);
  for (int n = 5; n >= 0; --n) a.pop(saved[n]);
  a.ret();

  // Step: IP in R11D, the rest of the block's count in R10D. Called with RSP a multiple of 16
  // less 8; the push of R10 makes it one for the helper. Returns, or leaves the region when the
  // instruction rewrote it. The second entry also loads the host flags from the guest's.
  const Label step_body = a.newLabel(), left = a.newLabel();
  a.bind(labels.step_flags);
  a.call(step_body);
  a.mov(x86::r11d, flags);
  a.and_(x86::r11d, arith_flags);
  a.push(x86::r11);
  a.popfq();
  a.ret();
  a.bind(labels.step);
  a.bind(step_body);
  store_registers(a);
  a.push(x86::r10);
  a.mov(x86::esi, x86::r11d);
  a.mov(x86::rdi, st);
  a.mov(x86::rax, Imm(reinterpret_cast<uint64_t>(step)));
  a.call(x86::rax);
  a.pop(x86::r10);
  a.mov(x86::r9d, x86::eax);
  load_registers(a);
  a.test(x86::r9d, x86::r9d);
  a.jnz(left);
  a.ret();
  a.bind(left);  // out of the region, from under however many return addresses
  a.sub(acc, x86::r10);
  a.mov(x86::rsp, x86::qword_ptr(st, int32_t(offsetof(State, stack))));
  a.jmp(labels.exit);

  // Video byte: R9B to window offset R11D, through the planes, or by a call to the device.
  const Label interleaved = a.newLabel(), by_call = a.newLabel();
  a.bind(labels.video_byte);
  const Mem mode = x86::byte_ptr(st, video_mode_offset);
  a.cmp(mode, State::video_planes);
  a.jb(by_call);
  a.ja(interleaved);
  for (int32_t p = 0; p < 4; ++p) {
    const Label masked = a.newLabel();
    a.mov(x86::r10, x86::qword_ptr(st, video_plane_offset + 8 * p));
    a.test(x86::r10, x86::r10);
    a.jz(masked);
    a.mov(x86::byte_ptr(x86::r10, x86::r11), x86::r9b);
    a.bind(masked);
  }
  a.ret();
  a.bind(interleaved);
  a.mov(x86::r10d, x86::r11d);
  a.and_(x86::r10d, 3);
  a.mov(x86::r10, x86::qword_ptr(st, x86::r10, 3, video_plane_offset));
  const Label none = a.newLabel();
  a.test(x86::r10, x86::r10);
  a.jz(none);
  a.and_(x86::r11d, 0xFFFC);
  a.mov(x86::byte_ptr(x86::r10, x86::r11), x86::r9b);
  a.bind(none);
  a.ret();
  a.bind(by_call);  // six pushes on RSP a multiple of 16 less 8, and 8 more
  for (const Gp& r : caller_saved) a.push(r);
  a.sub(x86::rsp, 8);
  a.mov(x86::rdi, st);
  a.mov(x86::esi, x86::r11d);
  a.movzx(x86::edx, x86::r9b);
  a.mov(x86::rax, Imm(reinterpret_cast<uint64_t>(video)));
  a.call(x86::rax);
  a.add(x86::rsp, 8);
  for (int n = 5; n >= 0; --n) a.pop(caller_saved[n]);
  a.ret();
  return labels;
}

bool emit_region(CodeHolder& code, const Plan& plan, const Thunks& thunks) {
  RefuseErrors errors;
  code.setErrorHandler(&errors);
  RegionEmitter(code, plan, thunks).run();
  code.resetErrorHandler();
  return !errors.failed;
}

}  // namespace pc::jit

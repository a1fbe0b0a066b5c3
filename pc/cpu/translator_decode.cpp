// The translator's decoder. It accepts what the interpreter accepts for the kinds it names and
// charges the same cycles (cost.h, as the generic path applies it); anything it does not
// recognise is an exit, which the interpreter then runs or refuses.
#include "pc/cpu/translator_decode.h"

#include "pc/cpu/cost.h"

namespace pc::jit {

namespace {

// More prefixes than this are left to the interpreter (which refuses more than 14).
constexpr unsigned max_prefixes = 4;

constexpr uint16_t cf = 0x0001, zf = 0x0040, of = 0x0800;

constexpr uint16_t condition_uses(unsigned cc) {
  constexpr uint16_t sf = 0x0080, pf = 0x0004;
  constexpr uint16_t by_pair[8] = {of, cf, zf, cf | zf, sf, pf, sf | of, sf | of | zf};
  return by_pair[(cc >> 1) & 7];
}

class Decoder {
 public:
  Decoder(const uint8_t* code, uint16_t ip, uint16_t patched) : code_(code), patched_(patched) {
    in_.ip = ip;
  }

  Insn run() {
    uint8_t op = byte();
    int override_seg = -1;
    bool repeat = false;
    for (unsigned n = 0;; ++n) {
      if (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E) {
        override_seg = (op >> 3) & 3;
      } else if (op == 0xF2 || op == 0xF3) {
        repeat = true;
      } else {
        break;
      }
      if (n == max_prefixes) return finish();
      op = byte();
    }
    override_ = override_seg;
    in_.opcode = op;
    in_.seg = override_seg < 0 ? seg_ds : uint8_t(override_seg);
    const cost::Costs costs = cost::profile.by_opcode[op];
    in_.cycles = costs.reg;
    decode_opcode(op, repeat);
    if (in_.kind != Kind::exit && in_.rm_memory)
      in_.cycles = uint8_t(costs.mem + group_cost_);
    else if (in_.kind != Kind::exit)
      in_.cycles = uint8_t(costs.reg + group_cost_);
    return finish();
  }

 private:
  uint8_t byte() { return code_[at_++]; }
  uint16_t word() {
    const uint16_t v = uint16_t(code_[at_] | code_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  void imm(bool is_word) {
    in_.imm_offset = uint8_t(at_);
    in_.imm_size = is_word ? 2 : 1;
    in_.imm = is_word ? word() : byte();
    in_.source = Source::imm;
  }
  void imm_signed8() {
    imm(false);
    in_.imm = uint16_t(int8_t(in_.imm));
    in_.imm_signed8 = true;
  }
  void branch8() { in_.target = uint16_t(int8_t(byte())); }
  void branch16() { in_.target = word(); }

  void modrm() {
    const uint8_t m = byte();
    in_.reg = (m >> 3) & 7;
    const unsigned mod = m >> 6, rm = m & 7;
    if (mod == 3) {
      in_.rm = uint8_t(rm);
      return;
    }
    in_.rm_memory = true;
    in_.reads_mem = true;
    if (mod == 0 && rm == 6) {
      in_.form = 8;
      in_.disp = word();
    } else {
      in_.form = uint8_t(rm);
      if (mod == 1) in_.disp = uint16_t(int8_t(byte()));
      if (mod == 2) in_.disp = word();
    }
    const bool bp_based = in_.form == 2 || in_.form == 3 || in_.form == 6;
    if (override_ < 0 && bp_based) in_.seg = seg_ss;
  }

  void set(Kind kind, uint16_t uses = 0, uint16_t defines = 0) {
    in_.kind = kind;
    in_.uses = uses;
    in_.defines = defines;
  }
  void exit() { in_.kind = Kind::exit; }

  void decode_opcode(uint8_t op, bool repeat);
  void shift(uint8_t op);
  void group_f6(uint8_t op);
  void group_ff();

  Insn finish() {
    in_.length = uint8_t(at_);
    if (in_.ends_block() && in_.kind != Kind::exit && in_.kind != Kind::ret &&
        in_.kind != Kind::jmp_indirect && in_.kind != Kind::call_indirect)
      in_.target = uint16_t(in_.ip + at_ + in_.target);
    if (in_.imm_size) {
      const unsigned bits = (1u << in_.imm_size) - 1;
      in_.live_imm = ((patched_ >> in_.imm_offset) & bits) != 0;
    }
    if (in_.kind == Kind::exit) in_.uses = arith_flags, in_.defines = 0;
    return in_;
  }

  const uint8_t* code_;
  uint16_t patched_;
  unsigned at_ = 0;
  int override_ = -1;
  uint8_t group_cost_ = 0;
  Insn in_;
};

void Decoder::decode_opcode(uint8_t op, bool repeat) {
  if (op == 0x0F) {
    const uint8_t second = byte();
    if ((second & 0xF0) != 0x80) return exit();
    set(Kind::jcc, condition_uses(second), 0);
    in_.sub = second & 0x0F;
    return branch16();
  }
  if (op < 0x40 && (op & 7) < 6) {
    in_.sub = op >> 3;
    in_.word = op & 1;
    const bool carries = in_.sub == 2 || in_.sub == 3;
    set(Kind::alu, carries ? cf : 0, arith_flags);
    if ((op & 7) < 4) {
      modrm();
      in_.to_reg = op & 2;
      in_.source = Source::reg;
    } else {
      in_.rm = 0;
      imm(in_.word);
    }
    in_.stores = in_.rm_memory && !in_.to_reg && in_.sub != 7;
    return;
  }
  if (op < 0x20 && (op & 6) == 6) {  // PUSH/POP of a segment register
    in_.reg = (op >> 3) & 3;
    in_.word = true;
    in_.source = Source::sreg;
    if (!(op & 1)) {
      set(Kind::push);
      in_.stores = true;
      return;
    }
    if (in_.reg == seg_ss) return exit();  // holds off interrupts for one instruction
    set(Kind::pop);
    in_.reads_mem = true;
    return;
  }
  switch (op) {
    case 0x60:
    case 0x61:
      set(Kind::in_place);
      in_.stores = op == 0x60;
      in_.reads_mem = op == 0x61;
      return;
    case 0x68:
    case 0x6A:
      set(Kind::push);
      in_.word = true;
      in_.stores = true;
      return op == 0x68 ? imm(true) : imm_signed8();
    case 0x69:
    case 0x6B:
      set(Kind::imul3, 0, arith_flags);
      in_.word = true;
      modrm();
      return op == 0x69 ? imm(true) : imm_signed8();
    case 0x84:
    case 0x85:
      set(Kind::test, 0, arith_flags);
      in_.word = op & 1;
      modrm();
      in_.source = Source::reg;
      return;
    case 0x86:
    case 0x87:
      set(Kind::xchg);
      in_.word = op & 1;
      modrm();
      in_.source = Source::reg;
      in_.stores = in_.rm_memory;
      return;
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
      set(Kind::mov);
      in_.word = op & 1;
      modrm();
      in_.to_reg = op & 2;
      in_.source = Source::reg;
      in_.stores = in_.rm_memory && !in_.to_reg;
      in_.reads_mem = in_.rm_memory && in_.to_reg;
      return;
    case 0x8C:
      in_.word = true;
      modrm();
      if (in_.reg > 3) return exit();
      set(Kind::mov_from_sreg);
      in_.source = Source::sreg;
      in_.stores = in_.rm_memory;
      in_.reads_mem = false;
      return;
    case 0x8D:
      modrm();
      if (!in_.rm_memory) return exit();
      set(Kind::lea);
      in_.word = true;
      in_.reads_mem = false;
      return;
    case 0x8E:
      in_.word = true;
      modrm();
      if (in_.reg != seg_es && in_.reg != seg_ds) return exit();  // CS is refused, SS shadows
      set(Kind::mov_to_sreg);
      return;
    case 0x8F:
      in_.word = true;
      modrm();
      if (in_.reg != 0) return exit();
      set(Kind::pop);
      in_.stores = in_.rm_memory;
      in_.reads_mem = true;
      return;
    case 0x98:
      return set(Kind::cbw);
    case 0x99:
      return set(Kind::cwd);
    case 0x9C:
      set(Kind::pushf, arith_flags, 0);
      in_.stores = true;
      return;
    case 0x9E:
      return set(Kind::flag_op, 0, ah_flags);
    case 0x9F:
      return set(Kind::flag_op, ah_flags, 0);
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
      set(Kind::mov);
      in_.word = op & 1;
      in_.rm_memory = true;
      in_.form = 8;
      in_.disp = word();
      in_.reg = 0;
      in_.to_reg = op < 0xA2;
      in_.source = Source::reg;
      in_.stores = !in_.to_reg;
      in_.reads_mem = in_.to_reg;
      return;
    case 0xA8:
    case 0xA9:
      set(Kind::test, 0, arith_flags);
      in_.word = op & 1;
      in_.rm = 0;
      return imm(in_.word);
    case 0xC0:
    case 0xC1:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
      return shift(op);
    case 0xC2:
      set(Kind::ret);
      in_.reads_mem = true;
      return imm(true);
    case 0xC3:
      set(Kind::ret);
      in_.reads_mem = true;
      return;
    case 0xCA:
    case 0xCB:  // far: CS follows IP on the stack
      set(Kind::ret);
      in_.sub = 1;
      in_.reads_mem = true;
      if (op == 0xCA) imm(true);
      return;
    case 0xC4:
    case 0xC5:
      in_.word = true;
      modrm();
      if (!in_.rm_memory) return exit();
      set(Kind::load_far);
      in_.sub = op == 0xC4 ? seg_es : seg_ds;
      return;
    case 0xC6:
    case 0xC7:
      in_.word = op & 1;
      modrm();
      if (in_.reg != 0) return exit();
      set(Kind::mov);
      in_.stores = in_.rm_memory;
      in_.reads_mem = false;
      return imm(in_.word);
    case 0xD7:
      set(Kind::xlat);
      in_.reads_mem = true;
      return;
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
      set(Kind::loop, op < 0xE2 ? zf : 0, 0);
      return branch8();
    case 0xE8:
      set(Kind::call);
      in_.stores = true;
      return branch16();
    case 0xE9:
      set(Kind::jmp);
      return branch16();
    case 0xEB:
      set(Kind::jmp);
      return branch8();
    case 0xF5:
      return set(Kind::flag_op, cf, cf);
    case 0xF8:
    case 0xF9:
      return set(Kind::flag_op, 0, cf);
    case 0xFA:
    case 0xFC:
    case 0xFD:
      return set(Kind::flag_op);
    case 0xF6:
    case 0xF7:
      return group_f6(op);
    case 0xFE:
      modrm();
      if (in_.reg > 1) return exit();
      set(Kind::inc_dec, 0, arith_flags & ~cf);
      in_.sub = in_.reg;
      in_.stores = in_.rm_memory;
      return;
    case 0xFF:
      return group_ff();
    default:
      break;
  }
  if (op >= 0x40 && op <= 0x4F) {
    set(Kind::inc_dec, 0, arith_flags & ~cf);
    in_.word = true;
    in_.rm = op & 7;
    in_.sub = op >= 0x48;
  } else if (op >= 0x50 && op <= 0x57) {
    set(Kind::push);
    in_.word = true;
    in_.reg = op & 7;
    in_.source = Source::reg;
    in_.stores = true;
  } else if (op >= 0x58 && op <= 0x5F) {
    set(Kind::pop);
    in_.word = true;
    in_.rm = op & 7;
    in_.reads_mem = true;
  } else if (op >= 0x70 && op <= 0x7F) {
    set(Kind::jcc, condition_uses(op), 0);
    in_.sub = op & 0x0F;
    branch8();
  } else if (op >= 0x80 && op <= 0x83) {
    in_.word = op & 1;
    modrm();
    in_.sub = in_.reg;
    const bool carries = in_.sub == 2 || in_.sub == 3;
    set(Kind::alu, carries ? cf : 0, arith_flags);
    if (op == 0x83) {
      imm_signed8();
    } else {
      imm(op == 0x81);
    }
    in_.stores = in_.rm_memory && in_.sub != 7;
  } else if (op >= 0x90 && op <= 0x97) {
    set(Kind::xchg);
    in_.word = true;
    in_.rm = op & 7;
    in_.reg = 0;
    in_.source = Source::reg;
  } else if (op >= 0xA4 && op <= 0xAF) {
    if (repeat) return exit();  // repeated strings stop for events between repetitions
    const bool compares = op == 0xA6 || op == 0xA7 || op == 0xAE || op == 0xAF;
    set(Kind::string, 0, compares ? arith_flags : 0);
    in_.word = op & 1;
    in_.stores = op == 0xA4 || op == 0xA5 || op == 0xAA || op == 0xAB;
    in_.reads_mem = op != 0xAA && op != 0xAB;
  } else if (op >= 0xB0 && op <= 0xBF) {
    set(Kind::mov);
    in_.word = op >= 0xB8;
    in_.rm = op & 7;
    imm(in_.word);
  } else {
    exit();
  }
}

// C0/C1 by an immediate, D0/D1 by 1, D2/D3 by CL; a count known here that masks to 0 changes no
// flag, one not known here may leave them all as they were.
void Decoder::shift(uint8_t op) {
  in_.word = op & 1;
  modrm();
  in_.sub = in_.reg;
  const bool through_carry = in_.sub == 2 || in_.sub == 3;
  if (through_carry) group_cost_ = cost::profile.shift_rotate_through_carry;
  if (op == 0xC0 || op == 0xC1) {
    imm(false);
  } else {
    in_.source = op >= 0xD2 ? Source::cl : Source::one;
    in_.imm = 1;
  }
  in_.kind = Kind::shift;
  in_.stores = in_.rm_memory;
  const bool patched = in_.imm_size && ((patched_ >> in_.imm_offset) & 1);
  const bool known = in_.source != Source::cl && !patched;
  const unsigned count = in_.imm & 0x1F;
  const uint16_t carry_in = through_carry ? cf : 0;
  if (!known) {
    in_.uses = arith_flags;
  } else if (count == 0) {
    in_.uses = 0;
  } else {
    in_.uses = carry_in;
    in_.defines = in_.sub < 4 ? uint16_t(cf | of) : arith_flags;
  }
}

void Decoder::group_f6(uint8_t op) {
  in_.word = op & 1;
  modrm();
  in_.sub = in_.reg;
  const auto& group = op == 0xF6 ? cost::profile.group_f6 : cost::profile.group_f7;
  group_cost_ = in_.rm_memory ? group[in_.reg].mem : group[in_.reg].reg;
  switch (in_.reg) {
    case 0:
      set(Kind::test, 0, arith_flags);
      return imm(in_.word);
    case 2:
      set(Kind::not_neg);
      in_.stores = in_.rm_memory;
      return;
    case 3:
      set(Kind::not_neg, 0, arith_flags);
      in_.stores = in_.rm_memory;
      return;
    case 4:
    case 5:
      return set(Kind::mul, 0, arith_flags);
    default:
      return exit();  // unused, and DIV/IDIV, whose divide error the interpreter reports
  }
}

void Decoder::group_ff() {
  in_.word = true;
  modrm();
  const auto& costs = cost::profile.group_ff[in_.reg];
  group_cost_ = in_.rm_memory ? costs.mem : costs.reg;
  switch (in_.reg) {
    case 0:
    case 1:
      set(Kind::inc_dec, 0, arith_flags & ~cf);
      in_.sub = in_.reg;
      in_.stores = in_.rm_memory;
      return;
    case 2:
      set(Kind::call_indirect);
      in_.stores = true;
      return;
    case 4:
      return set(Kind::jmp_indirect);
    case 6:
      set(Kind::push);
      in_.source = Source::none;  // the r/m operand
      in_.stores = true;
      return;
    default:
      return exit();
  }
}

}  // namespace

Insn decode(const uint8_t* code, uint16_t ip, uint16_t patched) {
  return Decoder(code, ip, patched).run();
}

}  // namespace pc::jit

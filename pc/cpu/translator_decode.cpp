// The translator's decoder: the description's decoding (isa_decode.h), put the way the
// emitter takes it. What the description does not accept, or gives no kind, is an exit, which
// the interpreter then runs or refuses.
#include "pc/cpu/translator_decode.h"

namespace pc::jit {

namespace {

using isa::Arg;

// More prefixes than this are left to the interpreter (which refuses more than 14).
constexpr unsigned max_prefixes = 4;

// The operands: the r/m slot holds the ModRM operand, or else a register destination the
// opcode names; the reg slot the reg field's register, or else the other register.
void place_operands(const isa::Form& f, const isa::Instruction& x, Insn& in) {
  const bool rm_taken =
      f.modrm || f.dst == Arg::moffs || f.src == Arg::moffs || f.dst == Arg::opreg;
  const auto place = [&](Arg a, bool dest) {
    switch (a) {
      case Arg::reg:
        in.source = Source::reg, in.to_reg = dest;
        return;
      case Arg::sreg:
        in.source = Source::sreg, in.to_reg = dest;
        return;
      case Arg::opsreg:
        in.reg = (x.opcode >> 3) & 3, in.source = Source::sreg, in.to_reg = dest;
        return;
      case Arg::opreg:
        if (dest) {
          in.rm = x.opcode & 7;
        } else {
          in.reg = x.opcode & 7, in.source = Source::reg;
        }
        return;
      case Arg::acc:
        if (rm_taken) {
          in.reg = 0, in.source = Source::reg, in.to_reg = dest;
        } else {
          in.rm = 0;
        }
        return;
      case Arg::one:
        in.source = Source::one, in.imm = 1;
        return;
      case Arg::cl:
        in.source = Source::cl;
        return;
      default:
        return;
    }
  };
  if (x.memory) {
    in.rm_memory = true;
    in.form = x.address;
    in.disp = x.disp;
  } else if (f.modrm) {
    in.rm = x.rm;
  }
  in.reg = x.reg;
  place(f.dst, true);
  place(f.src, false);
}

// A count known here that masks to 0 changes no flag; one not known here may leave them all as
// they were.
void shift_flags(Insn& in) {
  const bool known = in.source != Source::cl && !in.live_imm;
  if (!known) {
    in.uses = arith_flags, in.defines = 0;
  } else if ((in.imm & 0x1F) == 0) {
    in.uses = 0, in.defines = 0;
  }
}

}  // namespace

void decode(const uint8_t* code, uint16_t ip, uint16_t patched, Insn& in) {
  const isa::Instruction x = isa::decode(code, max_prefixes);
  const isa::Form* f = x.form;
  in.ip = ip;
  // Repeated strings stop for events between repetitions.
  if (!f || f->kind == Kind::exit || (f->kind == Kind::string && x.repeat != isa::not_a_prefix)) {
    in.uses = arith_flags;
    return;
  }
  in.length = x.length;
  in.kind = f->kind;
  in.opcode = x.opcode;
  in.sub = f->sub;
  in.word = f->word;
  in.seg = x.seg;
  place_operands(*f, x, in);
  if (x.imm_size) {
    in.source = Source::imm;
    in.imm = x.imm;
    in.imm_signed8 = f->imm == isa::Imm::sbyte;
    in.imm_offset = x.imm_offset;
    in.imm_size = x.imm_size;
    const unsigned bits = (1u << x.imm_size) - 1;
    in.live_imm = ((patched >> x.imm_offset) & bits) != 0;
  }
  if (f->imm == isa::Imm::rel8 || f->imm == isa::Imm::rel16)
    in.target = uint16_t(ip + x.length + x.rel);
  in.cycles = x.cycles;
  in.uses = f->reads;
  in.defines = f->writes;
  in.stores = f->store == isa::Store::always || (f->store == isa::Store::rm && x.memory);
  if (in.kind == Kind::shift) shift_flags(in);
}

}  // namespace pc::jit

// The instruction cache's decoder and its invalidation. An entry depends only on the bytes it
// was decoded from: branch targets, effective addresses and segment bases are taken from the
// registers as it runs, so one entry serves every CS:IP that reaches its linear address.
#include <algorithm>

#include "pc/cpu/decoded_ops.h"
#include "pc/cpu/isa_decode.h"
#include "pc/cpu/translator.h"

namespace pc {

void Cpu::decode(uint32_t linear, Decoded& d) {
  using F = Fast;
  using isa::Family;
  // Prefixes: at most one, a segment override.
  const isa::Instruction x = isa::decode(ram_ + linear, 1);
  const isa::Form* form = x.repeat == isa::not_a_prefix ? x.form : nullptr;
  const uint8_t op = x.opcode;
  // Registers and segment registers as byte offsets in Regs.
  const auto offset_of = [this](const uint16_t& r) {
    return uint8_t(reinterpret_cast<const uint8_t*>(&r) - reinterpret_cast<const uint8_t*>(&regs));
  };
  const auto word_reg = [&](unsigned n) { return offset_of(reg16(n)); };
  const auto byte_reg = [&](unsigned n) {
    return uint8_t(reinterpret_cast<const uint8_t*>(&reg8(n)) -
                   reinterpret_cast<const uint8_t*>(&regs));
  };
  const auto width_reg = [&](unsigned n) { return form->word ? word_reg(n) : byte_reg(n); };

  d = Decoded{};
  d.cycles = x.cycles;
  d.seg = offset_of(sreg(x.seg));
  d.disp = x.memory ? x.disp : x.rel;
  d.imm = x.imm;
  // The operands, as the handlers take them: `rm` the register or the addressing form, `reg`
  // the reg field's register or segment register, or a register the opcode names.
  const unsigned mode = !x.memory                         ? F::in_register
                        : x.address == isa::plain_address ? F::at_address
                                                          : F::at_registers;
  if (form && form->modrm) {
    d.reg = form->src == isa::Arg::sreg || form->dst == isa::Arg::sreg ? offset_of(sreg(x.reg))
                                                                       : width_reg(x.reg);
    if (mode == F::in_register) d.rm = width_reg(x.rm);
    if (mode == F::at_registers) d.rm = x.address;
  } else if (form && form->dst == isa::Arg::opreg) {
    d.rm = width_reg(op & 7);
  } else if (form && form->src == isa::Arg::opreg) {
    d.rm = word_reg(op & 7);
  }
  // One handler of three, by the operand's mode.
  const auto by_mode = [&](Handler in_register, Handler at_address, Handler at_registers) {
    return mode == F::in_register ? in_register : mode == F::at_address ? at_address : at_registers;
  };
#define TUMKA_BY_MODE(handler, ...)                                       \
  by_mode(&F::op<&F::handler<__VA_ARGS__ __VA_OPT__(, ) F::in_register>>, \
          &F::op<&F::handler<__VA_ARGS__ __VA_OPT__(, ) F::at_address>>,  \
          &F::op<&F::handler<__VA_ARGS__ __VA_OPT__(, ) F::at_registers>>)

  // By the low two opcode bits (r/m8,r8  r/m16,r16  r8,r/m8  r16,r/m16) and the mode.
  static constexpr std::array<F::Table, 12> alu_rm_forms = {
      F::alu_rm_table<uint8_t, false, F::in_register>(F::AluOps{}),
      F::alu_rm_table<uint8_t, false, F::at_address>(F::AluOps{}),
      F::alu_rm_table<uint8_t, false, F::at_registers>(F::AluOps{}),
      F::alu_rm_table<uint16_t, false, F::in_register>(F::AluOps{}),
      F::alu_rm_table<uint16_t, false, F::at_address>(F::AluOps{}),
      F::alu_rm_table<uint16_t, false, F::at_registers>(F::AluOps{}),
      F::alu_rm_table<uint8_t, true, F::in_register>(F::AluOps{}),
      F::alu_rm_table<uint8_t, true, F::at_address>(F::AluOps{}),
      F::alu_rm_table<uint8_t, true, F::at_registers>(F::AluOps{}),
      F::alu_rm_table<uint16_t, true, F::in_register>(F::AluOps{}),
      F::alu_rm_table<uint16_t, true, F::at_address>(F::AluOps{}),
      F::alu_rm_table<uint16_t, true, F::at_registers>(F::AluOps{})};
  // Byte and word, by the mode.
  static constexpr std::array<F::Table, 6> alu_imm_forms = {
      F::alu_imm_table<uint8_t, F::in_register>(F::AluOps{}),
      F::alu_imm_table<uint8_t, F::at_address>(F::AluOps{}),
      F::alu_imm_table<uint8_t, F::at_registers>(F::AluOps{}),
      F::alu_imm_table<uint16_t, F::in_register>(F::AluOps{}),
      F::alu_imm_table<uint16_t, F::at_address>(F::AluOps{}),
      F::alu_imm_table<uint16_t, F::at_registers>(F::AluOps{})};
  static constexpr auto jcc_forms = F::jcc_table(std::make_integer_sequence<unsigned, 16>{});

  // The forms with handlers of their own; every other instruction, and any the description
  // does not accept, takes the generic path. Branches and returns leave the next instruction
  // to the run loop.
  Handler h = nullptr;
  bool branches = false;
  switch (form ? form->family : Family::invalid) {
    case Family::alu_rm:
      h = form->modrm ? alu_rm_forms[(op & 3) * 3 + mode][op >> 3]
                      : alu_imm_forms[(op & 1) * 3][op >> 3];
      break;
    case Family::alu_group:
      h = alu_imm_forms[(op & 1) * 3 + mode][x.reg];
      break;
    case Family::inc_dec_reg:
      h = op < 0x48 ? &F::op<&F::inc_dec<uint16_t, false, F::in_register>>
                    : &F::op<&F::inc_dec<uint16_t, true, F::in_register>>;
      break;
    case Family::push_pop:
      if (op >= 0x50 && op <= 0x57) h = &F::op<&F::push_reg>;
      if (op >= 0x58 && op <= 0x5F) h = &F::op<&F::pop_reg>;
      break;
    case Family::jcc_short:
      h = jcc_forms[op & 0x0F];
      branches = true;
      break;
    case Family::mov_rm:
      switch (op & 3) {
        case 0:
          h = TUMKA_BY_MODE(mov_rm, uint8_t, false);
          break;
        case 1:
          h = TUMKA_BY_MODE(mov_rm, uint16_t, false);
          break;
        case 2:
          h = TUMKA_BY_MODE(mov_rm, uint8_t, true);
          break;
        default:
          h = TUMKA_BY_MODE(mov_rm, uint16_t, true);
          break;
      }
      break;
    case Family::mov_sreg:
      h = op == 0x8C ? TUMKA_BY_MODE(mov_from_sreg) : TUMKA_BY_MODE(mov_to_sreg);
      break;
    case Family::mov_moffs: {
      const Handler forms[4] = {
          &F::op<&F::mov_moffs<uint8_t, true>>, &F::op<&F::mov_moffs<uint16_t, true>>,
          &F::op<&F::mov_moffs<uint8_t, false>>, &F::op<&F::mov_moffs<uint16_t, false>>};
      h = forms[op & 3];
      break;
    }
    case Family::string:
      if (op == 0xA4 || op == 0xA5)
        h = op & 1 ? &F::op<&F::movs<uint16_t>> : &F::op<&F::movs<uint8_t>>;
      if (op == 0xAA || op == 0xAB)
        h = op & 1 ? &F::op<&F::stos<uint16_t>> : &F::op<&F::stos<uint8_t>>;
      if (op == 0xAC || op == 0xAD)
        h = op & 1 ? &F::op<&F::lods<uint16_t>> : &F::op<&F::lods<uint8_t>>;
      break;
    case Family::mov_imm:
      if (!form->modrm) {
        h = form->word ? &F::op<&F::mov_imm<uint16_t, F::in_register>>
                       : &F::op<&F::mov_imm<uint8_t, F::in_register>>;
      } else {
        h = form->word ? TUMKA_BY_MODE(mov_imm, uint16_t) : TUMKA_BY_MODE(mov_imm, uint8_t);
      }
      break;
    case Family::load_far:
      if (mode == F::at_address) {
        h = op == 0xC4 ? &F::op<&F::load_far<true, F::at_address>>
                       : &F::op<&F::load_far<false, F::at_address>>;
      } else {
        h = op == 0xC4 ? &F::op<&F::load_far<true, F::at_registers>>
                       : &F::op<&F::load_far<false, F::at_registers>>;
      }
      break;
    case Family::ret:
      h = op >= 0xCA ? &F::op<&F::ret<true>> : &F::op<&F::ret<false>>;
      branches = true;
      break;
    case Family::loop:
      if (op == 0xE2) h = &F::op<&F::loop>;
      branches = true;
      break;
    case Family::jmp:
      if (op == 0xEB || op == 0xE9) h = &F::op<&F::jmp>;
      branches = true;
      break;
    case Family::group_f6:
      if (x.reg == 4 || x.reg == 5) {
        if (op == 0xF6) {
          h = x.reg == 5 ? TUMKA_BY_MODE(multiply, uint8_t, true)
                         : TUMKA_BY_MODE(multiply, uint8_t, false);
        } else {
          h = x.reg == 5 ? TUMKA_BY_MODE(multiply, uint16_t, true)
                         : TUMKA_BY_MODE(multiply, uint16_t, false);
        }
      }
      break;
    case Family::group_fe:
      h = x.reg == 1 ? TUMKA_BY_MODE(inc_dec, uint8_t, true)
                     : TUMKA_BY_MODE(inc_dec, uint8_t, false);
      break;
    case Family::group_ff:
      if (x.reg <= 1) {
        h = x.reg == 1 ? TUMKA_BY_MODE(inc_dec, uint16_t, true)
                       : TUMKA_BY_MODE(inc_dec, uint16_t, false);
      }
      break;
    default:
      break;
  }
#undef TUMKA_BY_MODE
  d.run = h ? h : &generic;
  d.length = x.length;
  // The generic path leaves the next instruction to the run loop too, and so does the last
  // page below the video window, whose last entries are not cached.
  const uint32_t in_page = linear & (cache_page_size - 1);
  d.chains = h && !branches && in_page + x.length < cache_page_size &&
             (linear >> Memory::code_page_bits) != (plain_ram_end >> Memory::code_page_bits) - 1;
  mark_code(linear);
  mark_code(linear + x.length - 1);
}

// Empties every entry that may include a written byte: those starting up to
// max_cached_length - 1 bytes before it.
void Cpu::forget_code(uint32_t linear, unsigned count) {
  const uint32_t end = linear + count;
  for (uint32_t a = linear - (max_cached_length - 1); a != end;) {
    const uint32_t at = a & (Memory::size - 1);
    const uint32_t from = at & (cache_page_size - 1);
    const uint32_t n = std::min(cache_page_size - from, end - a);  // up to this page's end
    if (CachePage* page = cache_[at >> Memory::code_page_bits].get())
      for (uint32_t i = from; i < from + n; ++i) (*page)[i].run = nullptr;
    a += n;
  }
  if (translator_) translator_->code_written(linear, count);
}

void Cpu::mark_code(uint32_t linear) {
  const unsigned page = (linear & (Memory::size - 1)) >> Memory::code_page_bits;
  if (code_pages_[page]) return;
  mem_.mark_code(linear);
  if (translator_) translator_->page_marked(page);
}

void Cpu::code_written(uint32_t linear, unsigned count) {
  forget_code(linear, count);
}

}  // namespace pc

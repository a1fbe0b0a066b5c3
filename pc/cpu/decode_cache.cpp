// The instruction cache's decoder and its invalidation. An entry depends only on the bytes it
// was decoded from: branch targets, effective addresses and segment bases are taken from the
// registers as it runs, so one entry serves every CS:IP that reaches its linear address.
#include <algorithm>

#include "pc/cpu/decoded_ops.h"
#include "pc/cpu/translator.h"

namespace pc {

namespace {
constexpr uint8_t seg_es = 0, seg_cs = 1, seg_ss = 2, seg_ds = 3;
}  // namespace

void Cpu::decode(uint32_t linear, Decoded& d) {
  using F = Fast;
  const uint8_t* code = ram_ + linear;
  unsigned at = 0;
  int override_seg = -1;
  switch (code[0]) {
    case 0x26:
      override_seg = seg_es, at = 1;
      break;
    case 0x2E:
      override_seg = seg_cs, at = 1;
      break;
    case 0x36:
      override_seg = seg_ss, at = 1;
      break;
    case 0x3E:
      override_seg = seg_ds, at = 1;
      break;
    default:
      break;
  }
  const auto byte = [&] { return code[at++]; };
  const auto word = [&] {
    const uint16_t v = uint16_t(code[at] | code[at + 1] << 8);
    at += 2;
    return v;
  };
  // Registers and segment registers as byte offsets in Regs.
  const auto offset_of = [this](const uint16_t& r) {
    return uint8_t(reinterpret_cast<const uint8_t*>(&r) - reinterpret_cast<const uint8_t*>(&regs));
  };
  const auto word_reg = [&](unsigned n) { return offset_of(reg16(n)); };
  const auto byte_reg = [&](unsigned n) {
    return uint8_t(reinterpret_cast<const uint8_t*>(&reg8(n)) -
                   reinterpret_cast<const uint8_t*>(&regs));
  };
  const auto seg_reg = [&](unsigned n) { return offset_of(sreg(n)); };

  const uint8_t op = byte();
  const cost::Costs costs = cost::profile.by_opcode[op];
  d = Decoded{};
  d.cycles = costs.reg;
  d.seg = seg_reg(override_seg < 0 ? seg_ds : unsigned(override_seg));

  // ModRM: the reg field, and either the register or the addressing form with its
  // displacement and default segment. `field` and `mode` are what it found; `operands` then
  // turns the register numbers into offsets for the operand width.
  unsigned field = 0, rm = 0, mode = F::in_register;
  const auto modrm = [&] {
    const uint8_t m = byte();
    field = (m >> 3) & 7;
    rm = m & 7;
    const unsigned mod = m >> 6;
    if (mod == 3) return;
    d.cycles = costs.mem;
    if (mod == 0 && rm == 6) {
      mode = F::at_address;
      d.disp = word();
      return;
    }
    mode = F::at_registers;
    d.rm = uint8_t(rm);
    const bool bp_based = rm == 2 || rm == 3 || rm == 6;
    if (override_seg < 0 && bp_based) d.seg = seg_reg(seg_ss);
    if (mod == 1) d.disp = uint16_t(int8_t(byte()));
    if (mod == 2) d.disp = word();
  };
  const auto operands = [&](bool is_word) {
    d.reg = is_word ? word_reg(field) : byte_reg(field);
    if (mode == F::in_register) d.rm = is_word ? word_reg(rm) : byte_reg(rm);
  };
  const auto imm = [&](bool is_word) { d.imm = is_word ? word() : byte(); };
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

  Handler h = nullptr;
  if (op < 0x40 && (op & 7) < 4) {
    modrm();
    operands(op & 1);
    h = alu_rm_forms[(op & 3) * 3 + mode][op >> 3];
  } else if (op < 0x40 && (op & 7) < 6) {
    d.rm = word_reg(0);  // AL and AX alike
    imm(op & 1);
    h = alu_imm_forms[(op & 1) * 3][op >> 3];
  } else if (op >= 0x80 && op <= 0x83) {
    modrm();
    operands(op & 1);
    if (op == 0x83) {
      d.imm = uint16_t(int8_t(byte()));
    } else {
      imm(op == 0x81);
    }
    h = alu_imm_forms[(op & 1) * 3 + mode][field];
  } else if (op >= 0x40 && op <= 0x4F) {
    d.rm = word_reg(op & 7);
    h = op < 0x48 ? &F::op<&F::inc_dec<uint16_t, false, F::in_register>>
                  : &F::op<&F::inc_dec<uint16_t, true, F::in_register>>;
  } else if (op >= 0x50 && op <= 0x57) {
    d.rm = word_reg(op & 7);
    h = &F::op<&F::push_reg>;
  } else if (op >= 0x58 && op <= 0x5F) {
    d.rm = word_reg(op & 7);
    h = &F::op<&F::pop_reg>;
  } else if (op >= 0x70 && op <= 0x7F) {
    static constexpr auto jcc_forms = F::jcc_table(std::make_integer_sequence<unsigned, 16>{});
    d.disp = uint16_t(int8_t(byte()));
    h = jcc_forms[op & 0x0F];
  } else if (op >= 0x88 && op <= 0x8B) {
    modrm();
    operands(op & 1);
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
  } else if (op == 0x8C || op == 0x8E) {
    modrm();
    operands(true);
    if (field <= seg_ds && !(op == 0x8E && field == seg_cs)) {
      d.reg = seg_reg(field);
      h = op == 0x8C ? TUMKA_BY_MODE(mov_from_sreg) : TUMKA_BY_MODE(mov_to_sreg);
    }
  } else if (op >= 0xA0 && op <= 0xA3) {
    d.disp = word();
    const Handler forms[4] = {
        &F::op<&F::mov_moffs<uint8_t, true>>, &F::op<&F::mov_moffs<uint16_t, true>>,
        &F::op<&F::mov_moffs<uint8_t, false>>, &F::op<&F::mov_moffs<uint16_t, false>>};
    h = forms[op & 3];
  } else if (op == 0xA4 || op == 0xA5) {
    h = op & 1 ? &F::op<&F::movs<uint16_t>> : &F::op<&F::movs<uint8_t>>;
  } else if (op == 0xAA || op == 0xAB) {
    h = op & 1 ? &F::op<&F::stos<uint16_t>> : &F::op<&F::stos<uint8_t>>;
  } else if (op == 0xAC || op == 0xAD) {
    h = op & 1 ? &F::op<&F::lods<uint16_t>> : &F::op<&F::lods<uint8_t>>;
  } else if (op >= 0xB0 && op <= 0xBF) {
    const bool is_word = op >= 0xB8;
    d.rm = is_word ? word_reg(op & 7) : byte_reg(op & 7);
    imm(is_word);
    h = is_word ? &F::op<&F::mov_imm<uint16_t, F::in_register>>
                : &F::op<&F::mov_imm<uint8_t, F::in_register>>;
  } else if (op == 0xC6 || op == 0xC7) {
    modrm();
    operands(op == 0xC7);
    imm(op == 0xC7);
    if (field == 0) {
      h = op == 0xC7 ? TUMKA_BY_MODE(mov_imm, uint16_t) : TUMKA_BY_MODE(mov_imm, uint8_t);
    }
  } else if (op == 0xC4 || op == 0xC5) {
    modrm();
    operands(true);
    if (mode == F::at_address) {
      h = op == 0xC4 ? &F::op<&F::load_far<true, F::at_address>>
                     : &F::op<&F::load_far<false, F::at_address>>;
    } else if (mode == F::at_registers) {
      h = op == 0xC4 ? &F::op<&F::load_far<true, F::at_registers>>
                     : &F::op<&F::load_far<false, F::at_registers>>;
    }
  } else if (op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB) {
    if (!(op & 1)) d.imm = word();
    h = op >= 0xCA ? &F::op<&F::ret<true>> : &F::op<&F::ret<false>>;
  } else if (op == 0xE2) {
    d.disp = uint16_t(int8_t(byte()));
    h = &F::op<&F::loop>;
  } else if (op == 0xEB || op == 0xE9) {
    d.disp = op == 0xEB ? uint16_t(int8_t(byte())) : word();
    h = &F::op<&F::jmp>;
  } else if (op == 0xF6 || op == 0xF7) {
    modrm();
    operands(op & 1);
    if (field == 4 || field == 5) {
      const auto& group = op == 0xF6 ? cost::profile.group_f6 : cost::profile.group_f7;
      d.cycles = uint8_t(d.cycles + (mode != F::in_register ? group[field].mem : group[field].reg));
      if (op == 0xF6) {
        h = field == 5 ? TUMKA_BY_MODE(multiply, uint8_t, true)
                       : TUMKA_BY_MODE(multiply, uint8_t, false);
      } else {
        h = field == 5 ? TUMKA_BY_MODE(multiply, uint16_t, true)
                       : TUMKA_BY_MODE(multiply, uint16_t, false);
      }
    }
  } else if (op == 0xFE || op == 0xFF) {
    modrm();
    operands(op & 1);
    if (field <= 1) {
      if (op == 0xFF) {
        const auto& group = cost::profile.group_ff[field];
        d.cycles = uint8_t(d.cycles + (mode != F::in_register ? group.mem : group.reg));
        h = field == 1 ? TUMKA_BY_MODE(inc_dec, uint16_t, true)
                       : TUMKA_BY_MODE(inc_dec, uint16_t, false);
      } else {
        h = field == 1 ? TUMKA_BY_MODE(inc_dec, uint8_t, true)
                       : TUMKA_BY_MODE(inc_dec, uint8_t, false);
      }
    }
  }
#undef TUMKA_BY_MODE
  d.run = h ? h : &generic;
  d.length = uint8_t(at);
  // Branches, returns and the generic path leave the next instruction to the run loop; the
  // last page below the video window too, whose last entries are not cached.
  const bool branches = (op >= 0x70 && op <= 0x7F) || op == 0xE2 || op == 0xE9 || op == 0xEB ||
                        op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB;
  const uint32_t in_page = linear & (cache_page_size - 1);
  d.chains = h && !branches && in_page + at < cache_page_size &&
             (linear >> Memory::code_page_bits) != (plain_ram_end >> Memory::code_page_bits) - 1;
  mark_code(linear);
  mark_code(linear + at - 1);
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

// The instruction cache's decoder and its invalidation. An entry depends only on the bytes it
// was decoded from: branch targets, effective addresses and segment bases are taken from the
// registers as it runs, so one entry serves every CS:IP that reaches its linear address.
#include "pc/cpu/decoded_ops.h"

namespace pc {

namespace {
constexpr uint8_t seg_es = 0, seg_cs = 1, seg_ss = 2, seg_ds = 3;
}  // namespace

void Cpu::decode(uint32_t linear, Decoded& d) {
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
  const uint8_t op = byte();
  const cost::Costs costs = cost::profile.by_opcode[op];
  d = Decoded{};
  d.cycles = costs.reg;
  d.seg = uint8_t(override_seg < 0 ? seg_ds : override_seg);

  // ModRM: the reg field, and either the register or the addressing form with its
  // displacement and default segment. Returns whether the operand is in memory.
  const auto modrm = [&] {
    const uint8_t m = byte();
    d.reg = (m >> 3) & 7;
    d.rm = m & 7;
    const unsigned mod = m >> 6;
    if (mod == 3) return false;
    d.cycles = costs.mem;
    if (mod == 0 && d.rm == 6) {
      d.rm = 8;
      d.disp = word();
    } else {
      const bool bp_based = d.rm == 2 || d.rm == 3 || d.rm == 6;
      if (override_seg < 0 && bp_based) d.seg = seg_ss;
      if (mod == 1) d.disp = uint16_t(int8_t(byte()));
      if (mod == 2) d.disp = word();
    }
    return true;
  };
  const auto imm = [&](bool is_word) { d.imm = is_word ? word() : byte(); };
  const auto pick = [](bool mem, Handler reg_form, Handler mem_form) {
    return mem ? mem_form : reg_form;
  };
  using F = Fast;
  // By the low two opcode bits (r/m8,r8  r/m16,r16  r8,r/m8  r16,r/m16) and register or memory.
  static constexpr std::array<F::Table, 8> alu_rm_forms = {
      F::alu_rm_table<uint8_t, false, false>(F::AluOps{}),
      F::alu_rm_table<uint8_t, false, true>(F::AluOps{}),
      F::alu_rm_table<uint16_t, false, false>(F::AluOps{}),
      F::alu_rm_table<uint16_t, false, true>(F::AluOps{}),
      F::alu_rm_table<uint8_t, true, false>(F::AluOps{}),
      F::alu_rm_table<uint8_t, true, true>(F::AluOps{}),
      F::alu_rm_table<uint16_t, true, false>(F::AluOps{}),
      F::alu_rm_table<uint16_t, true, true>(F::AluOps{})};
  // Byte and word, register and memory.
  static constexpr std::array<F::Table, 4> alu_imm_forms = {
      F::alu_imm_table<uint8_t, false>(F::AluOps{}), F::alu_imm_table<uint8_t, true>(F::AluOps{}),
      F::alu_imm_table<uint16_t, false>(F::AluOps{}),
      F::alu_imm_table<uint16_t, true>(F::AluOps{})};

  Handler h = nullptr;
  if (op < 0x40 && (op & 7) < 4) {
    const bool mem = modrm();
    h = alu_rm_forms[(op & 3) * 2 + mem][op >> 3];
  } else if (op < 0x40 && (op & 7) < 6) {
    d.rm = 0;
    imm(op & 1);
    h = alu_imm_forms[(op & 1) * 2][op >> 3];
  } else if (op >= 0x80 && op <= 0x83) {
    const bool mem = modrm();
    if (op == 0x83) {
      d.imm = uint16_t(int8_t(byte()));
    } else {
      imm(op == 0x81);
    }
    h = alu_imm_forms[(op & 1) * 2 + mem][d.reg];
  } else if (op >= 0x40 && op <= 0x4F) {
    d.rm = op & 7;
    h = op < 0x48 ? &F::op<&F::inc_dec<uint16_t, false, false>>
                  : &F::op<&F::inc_dec<uint16_t, true, false>>;
  } else if (op >= 0x50 && op <= 0x57) {
    d.rm = op & 7;
    h = &F::op<&F::push_reg>;
  } else if (op >= 0x58 && op <= 0x5F) {
    d.rm = op & 7;
    h = &F::op<&F::pop_reg>;
  } else if (op >= 0x70 && op <= 0x7F) {
    d.reg = op & 0x0F;
    d.disp = uint16_t(int8_t(byte()));
    h = &F::op<&F::jcc>;
  } else if (op >= 0x88 && op <= 0x8B) {
    const bool mem = modrm();
    switch (op & 3) {
      case 0:
        h = pick(mem, &F::op<&F::mov_rm<uint8_t, false, false>>,
                 &F::op<&F::mov_rm<uint8_t, false, true>>);
        break;
      case 1:
        h = pick(mem, &F::op<&F::mov_rm<uint16_t, false, false>>,
                 &F::op<&F::mov_rm<uint16_t, false, true>>);
        break;
      case 2:
        h = pick(mem, &F::op<&F::mov_rm<uint8_t, true, false>>,
                 &F::op<&F::mov_rm<uint8_t, true, true>>);
        break;
      default:
        h = pick(mem, &F::op<&F::mov_rm<uint16_t, true, false>>,
                 &F::op<&F::mov_rm<uint16_t, true, true>>);
        break;
    }
  } else if (op == 0x8C || op == 0x8E) {
    const bool mem = modrm();
    if (d.reg <= seg_ds && !(op == 0x8E && d.reg == seg_cs)) {
      h = op == 0x8C ? pick(mem, &F::op<&F::mov_from_sreg<false>>, &F::op<&F::mov_from_sreg<true>>)
                     : pick(mem, &F::op<&F::mov_to_sreg<false>>, &F::op<&F::mov_to_sreg<true>>);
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
    d.rm = op & 7;
    imm(op >= 0xB8);
    h = op >= 0xB8 ? &F::op<&F::mov_imm<uint16_t, false>> : &F::op<&F::mov_imm<uint8_t, false>>;
  } else if (op == 0xC6 || op == 0xC7) {
    const bool mem = modrm();
    imm(op == 0xC7);
    if (d.reg == 0) {
      h = op == 0xC7
              ? pick(mem, &F::op<&F::mov_imm<uint16_t, false>>, &F::op<&F::mov_imm<uint16_t, true>>)
              : pick(mem, &F::op<&F::mov_imm<uint8_t, false>>, &F::op<&F::mov_imm<uint8_t, true>>);
    }
  } else if (op == 0xC4 || op == 0xC5) {
    if (modrm()) h = op == 0xC4 ? &F::op<&F::load_far<true>> : &F::op<&F::load_far<false>>;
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
    const bool mem = modrm();
    if (d.reg == 4 || d.reg == 5) {
      const auto& group = op == 0xF6 ? cost::profile.group_f6 : cost::profile.group_f7;
      d.cycles = uint8_t(d.cycles + (mem ? group[d.reg].mem : group[d.reg].reg));
      const bool is_signed = d.reg == 5;
      const Handler forms[8] = {
          &F::op<&F::multiply<uint8_t, false, false>>,  &F::op<&F::multiply<uint8_t, false, true>>,
          &F::op<&F::multiply<uint8_t, true, false>>,   &F::op<&F::multiply<uint8_t, true, true>>,
          &F::op<&F::multiply<uint16_t, false, false>>, &F::op<&F::multiply<uint16_t, false, true>>,
          &F::op<&F::multiply<uint16_t, true, false>>,  &F::op<&F::multiply<uint16_t, true, true>>};
      h = forms[(op & 1) * 4 + is_signed * 2 + mem];
    }
  } else if (op == 0xFE || op == 0xFF) {
    const bool mem = modrm();
    if (d.reg <= 1) {
      if (op == 0xFF) {
        const auto& group = cost::profile.group_ff[d.reg];
        d.cycles = uint8_t(d.cycles + (mem ? group.mem : group.reg));
      }
      const Handler forms[8] = {
          &F::op<&F::inc_dec<uint8_t, false, false>>,  &F::op<&F::inc_dec<uint8_t, false, true>>,
          &F::op<&F::inc_dec<uint8_t, true, false>>,   &F::op<&F::inc_dec<uint8_t, true, true>>,
          &F::op<&F::inc_dec<uint16_t, false, false>>, &F::op<&F::inc_dec<uint16_t, false, true>>,
          &F::op<&F::inc_dec<uint16_t, true, false>>,  &F::op<&F::inc_dec<uint16_t, true, true>>};
      h = forms[(op & 1) * 4 + d.reg * 2 + mem];
    }
  }
  // The string forms read their source segment from `seg`; nothing else here takes a prefix
  // other than on a memory operand, where it is already resolved.
  d.run = h ? h : &generic;
  d.length = uint8_t(at);
  mem_.mark_code(linear);
  mem_.mark_code(linear + at - 1);
}

// Empties every entry that may include a written byte: those starting up to
// max_cached_length - 1 bytes before it.
void Cpu::forget_code(uint32_t linear, unsigned count) {
  const uint32_t first = linear - (max_cached_length - 1);
  for (uint32_t a = first; a != linear + count; ++a) {
    const uint32_t at = a & (Memory::size - 1);
    CachePage* page = cache_[at >> Memory::code_page_bits].get();
    if (page) (*page)[at & (cache_page_size - 1)].run = nullptr;
  }
}

void Cpu::code_written(uint32_t linear) {
  forget_code(linear, 1);
}

}  // namespace pc

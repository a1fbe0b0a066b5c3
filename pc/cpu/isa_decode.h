#pragma once
// Decoding one instruction's bytes with the description (isa.h): prefixes, the form, ModRM and
// the addressing form with its segment, the immediate and the cycles. The decoded-instruction
// cache and the translator decode this way; the interpreter's generic path fetches as it goes.
#include "pc/cpu/isa.h"

namespace pc::isa {

// One instruction decoded from its bytes.
struct Instruction {
  const Form* form = nullptr;  // null: invalid, or more prefixes than the caller takes
  uint8_t length = 0;          // the bytes decoded (for an invalid one, as far as it was read)
  uint8_t prefixes = 0;
  int8_t override_seg = -1;         // the segment register of the last override prefix, or -1
  uint8_t repeat = not_a_prefix;    // the last repeat prefix: repeat_equal or repeat_not_equal
  uint8_t opcode = 0;               // the byte after the prefixes
  uint8_t reg = 0;                  // ModRM reg field
  uint8_t rm = 0;                   // ModRM rm field: the register, when the operand is not memory
  bool memory = false;              // the r/m operand (or the moffs address) is memory
  uint8_t address = plain_address;  // its addressing form
  uint16_t disp = 0;                // its displacement
  uint8_t seg = seg_ds;             // its segment (and a string's source): override or default
  uint16_t imm = 0;                 // the immediate, sign-extended where the form says so
  uint8_t imm_offset = 0, imm_size = 0;  // where its bytes are, and how many
  uint16_t rel = 0;                      // a branch displacement, sign-extended
  uint8_t cycles = 0;                    // the form's cost, by where its ModRM operand is
};

// Decodes the instruction at `code` (at least max_prefixes + 6 readable bytes), refusing more
// than `max_prefixes` prefixes.
constexpr Instruction decode(const uint8_t* code, unsigned max_prefixes) {
  Instruction x;
  unsigned at = 0;
  const auto byte = [&] { return code[at++]; };
  const auto word = [&] {
    const uint16_t v = uint16_t(code[at] | code[at + 1] << 8);
    at += 2;
    return v;
  };
  uint8_t op = byte();
  for (uint8_t kind; (kind = prefixes[op]) != not_a_prefix; op = byte()) {
    if (x.prefixes == max_prefixes) {
      x.length = uint8_t(at);
      return x;
    }
    ++x.prefixes;
    if (kind == repeat_equal || kind == repeat_not_equal) {
      x.repeat = kind;
    } else {
      x.override_seg = int8_t(kind - 1);
    }
  }
  x.opcode = op;
  const Form* f = &table.opcodes[op];
  if (op == two_byte_escape) {
    const uint8_t second = byte();
    if ((second & 0xF0) != 0x80) {
      x.length = uint8_t(at);
      return x;
    }
    f = &table.near_jcc[second & 0x0F];
  }
  if (f->modrm) {
    const uint8_t m = byte();
    x.reg = (m >> 3) & 7;
    x.rm = m & 7;
    const unsigned mod = m >> 6;
    if (mod != 3) {
      x.memory = true;
      if (mod == 0 && x.rm == 6) {
        x.disp = word();
      } else {
        x.address = x.rm;
        if (mod == 1) x.disp = uint16_t(int8_t(byte()));
        if (mod == 2) x.disp = word();
      }
    }
    if (f->group) f = &table.groups[f->group][x.reg];
  }
  if (!f->valid() || (f->memory_only() && !x.memory)) {
    x.length = uint8_t(at);
    return x;
  }
  if (f->dst == Arg::moffs || f->src == Arg::moffs) {
    x.memory = true;
    x.disp = word();
  }
  x.seg = x.override_seg >= 0 ? uint8_t(x.override_seg)
          : x.memory          ? address_forms[x.address].seg
                              : seg_ds;
  switch (f->imm) {
    case Imm::none:
      break;
    case Imm::byte:
    case Imm::sbyte:
      x.imm_offset = uint8_t(at), x.imm_size = 1;
      x.imm = f->imm == Imm::sbyte ? uint16_t(int8_t(byte())) : byte();
      break;
    case Imm::word:
      x.imm_offset = uint8_t(at), x.imm_size = 2;
      x.imm = word();
      break;
    case Imm::rel8:
      x.rel = uint16_t(int8_t(byte()));
      break;
    case Imm::rel16:
      x.rel = word();
      break;
    case Imm::far:
      at += 4;
      break;
  }
  x.cycles = f->modrm && x.memory ? f->cost.mem : f->cost.reg;
  x.form = f;
  x.length = uint8_t(at);
  return x;
}

}  // namespace pc::isa

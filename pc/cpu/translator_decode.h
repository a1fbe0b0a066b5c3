#pragma once
// The translator's view of one guest instruction: what it does, its operands, the cycles it
// charges, the arithmetic flags it reads and writes, all as the description of the instruction
// set (isa.h) gives them. Only the forms the translator emits host code for get a kind of their
// own; everything else is `exit`, left to the interpreter, which also raises the faults of
// invalid forms.
#include <cstdint>

#include "pc/cpu/isa_decode.h"
#include "pc/memory.h"

namespace pc::jit {

// Conventional memory below the video window: what translated code reads and writes inline.
constexpr uint32_t plain_ram_end = Memory::video_base;

using isa::ah_flags, isa::arith_flags;
using isa::Kind;
using isa::seg_cs, isa::seg_ds, isa::seg_es, isa::seg_ss;

// The operand besides the r/m one: the register or segment register of the reg field (or one
// the opcode names), an immediate, or the shift count 1 or CL.
enum class Source : uint8_t { none, reg, imm, one, cl, sreg };

struct Insn {
  uint16_t ip = 0;
  uint8_t length = 0;
  Kind kind = Kind::exit;
  uint8_t opcode = 0;  // the byte after the prefixes
  uint8_t sub = 0;
  bool word = false;  // 16-bit operands

  // The r/m operand: register `rm`, or memory at the addressing form `form` (0-7: BX+SI BX+DI
  // BP+SI BP+DI SI DI BP BX, 8: the displacement alone) plus `disp` in segment `seg`.
  bool rm_memory = false;
  uint8_t rm = 0;
  uint8_t form = isa::plain_address;
  uint16_t disp = 0;
  uint8_t seg = seg_ds;  // also the source segment of string instructions and XLAT

  uint8_t reg = 0;      // ModRM reg field, or the register or segment register the opcode names
  bool to_reg = false;  // ALU and MOV forms: the reg operand is the destination
  Source source = Source::none;
  uint16_t imm = 0;          // sign-extended where the encoding says so
  bool imm_signed8 = false;  // 6A, 6B, 83: a byte extended to a word
  uint8_t imm_offset = 0;    // where the immediate's bytes start, 0 for none
  uint8_t imm_size = 0;
  bool live_imm = false;  // read from memory as the instruction runs (the code patches it)
  uint16_t target = 0;    // branch target IP

  uint8_t cycles = 0;    // what the instruction charges, a taken branch's extra not included
  uint16_t uses = 0;     // arithmetic flags read
  uint16_t defines = 0;  // arithmetic flags always written
  bool stores = false;   // may write memory

  bool ends_block() const {
    return kind == Kind::exit || kind == Kind::jcc || kind == Kind::jmp || kind == Kind::loop ||
           kind == Kind::call || kind == Kind::ret || kind == Kind::jmp_indirect ||
           kind == Kind::call_indirect;
  }
  // IP once the instruction has run, for those that go on to a known place.
  uint16_t next_ip() const { return uint16_t(ip + length); }
};

// Decodes the instruction at `ip` from `code`, the bytes from there on (at least 16 of them),
// into `in` as made by default. Bit i of `patched` says that byte i has been rewritten since it
// was first translated: an immediate there is read as the instruction runs. In place, not
// returned: an instruction built a field at a time and copied whole afterwards waits for its
// stores.
void decode(const uint8_t* code, uint16_t ip, uint16_t patched, Insn& in);

}  // namespace pc::jit

#pragma once
// The translator's view of one guest instruction: what it does, its operands, the cycles it
// charges, the arithmetic flags it reads and writes. Only the forms the translator emits host
// code for get a kind of their own; everything else is `exit`, left to the interpreter, which
// also raises the faults of invalid forms.
#include <cstdint>

#include "pc/memory.h"

namespace pc::jit {

// Conventional memory below the video window: what translated code reads and writes inline.
constexpr uint32_t plain_ram_end = Memory::video_base;

// CF PF AF ZF SF OF.
constexpr uint16_t arith_flags = 0x08D5;
// The flags LAHF and SAHF move: SF ZF AF PF CF.
constexpr uint16_t ah_flags = 0x00D5;

// Segment registers by encoding number.
constexpr uint8_t seg_es = 0, seg_cs = 1, seg_ss = 2, seg_ds = 3;

enum class Kind : uint8_t {
  exit,      // not translated: the region ends before it
  in_place,  // PUSHA, POPA: run by the interpreter from inside the region
  alu,       // sub: ADD OR ADC SBB AND SUB XOR CMP
  test,
  inc_dec,  // sub: 0 INC, 1 DEC
  not_neg,  // sub: 2 NOT, 3 NEG
  mul,      // sub: 4 MUL, 5 IMUL (accumulator forms)
  imul3,    // 69, 6B
  shift,    // sub: ROL ROR RCL RCR SHL SHR SAL SAR; count 1, immediate or CL
  mov,
  mov_to_sreg,    // 8E with ES or DS (reg: the segment register)
  mov_from_sreg,  // 8C
  lea,
  load_far,  // LES, LDS (sub: the segment register)
  xchg,
  xlat,
  cbw,
  cwd,
  push,  // source: a register, a segment register, an immediate or memory
  pop,   // destination: a register, ES or DS, or memory
  pushf,
  flag_op,  // CLC STC CMC CLD STD CLI LAHF SAHF (by opcode)
  string,   // MOVS CMPS STOS LODS SCAS without a repeat prefix (by opcode)
  jcc,      // sub: condition
  jmp,
  loop,  // by opcode: E0 LOOPNZ, E1 LOOPZ, E2 LOOP, E3 JCXZ
  call,
  ret,  // sub: 0 near, 1 far
  jmp_indirect,
  call_indirect,
};

// Where the second operand of a two-operand form comes from.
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
  uint8_t form = 8;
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

  uint8_t cycles = 0;      // what the instruction charges, a taken branch's extra not included
  uint16_t uses = 0;       // arithmetic flags read
  uint16_t defines = 0;    // arithmetic flags always written
  bool stores = false;     // may write memory
  bool reads_mem = false;  // reads memory (besides fetching itself)

  bool ends_block() const {
    return kind == Kind::exit || kind == Kind::jcc || kind == Kind::jmp || kind == Kind::loop ||
           kind == Kind::call || kind == Kind::ret || kind == Kind::jmp_indirect ||
           kind == Kind::call_indirect;
  }
  // IP once the instruction has run, for those that go on to a known place.
  uint16_t next_ip() const { return uint16_t(ip + length); }
};

// Decodes the instruction at `ip` from `code`, the bytes from there on (at least 16 of them).
// Bit i of `patched` says that byte i has been rewritten since it was first translated: an
// immediate there is read as the instruction runs.
Insn decode(const uint8_t* code, uint16_t ip, uint16_t patched);

}  // namespace pc::jit

#pragma once
// The instruction set the CPU runs, written down once: for every opcode, and for every entry of
// an opcode whose ModRM reg field picks the operation, its layout (ModRM or not, its operands,
// its immediate), its operand size, the arithmetic flags it reads and writes, what it writes to
// memory, its cycles (a 386DX at 33 MHz, after the processor's published counts, the "+m" of a
// branch taken as 1), the interpreter's handler family and the translator's kind (`exit`: not
// translated); the sixteen-bit addressing forms; the prefixes.
//
// The interpreter's prefix and opcode tables (execute.cpp), its cost table (cost.h) and its
// addressing arrays (modrm.h) are compact arrays made from it at compile time, so its hot paths
// read them as they would tables written out by hand; the decoded-instruction cache
// (decode_cache.cpp) and the translator's decoder (translator_decode.cpp) decode through
// isa_decode.h.
#include <array>
#include <cstdint>

#include "pc/cpu/regs.h"

namespace pc::isa {

// The flags the description follows: CF PF AF ZF SF OF.
constexpr uint16_t arith_flags = CF | PF | AF | ZF | SF | OF;
// The flags LAHF and SAHF move: SF ZF AF PF CF.
constexpr uint16_t ah_flags = SF | ZF | AF | PF | CF;

// Segment registers by encoding number.
constexpr uint8_t seg_es = 0, seg_cs = 1, seg_ss = 2, seg_ds = 3;

// ---- addressing forms ---------------------------------------------------------------------

// A memory operand's offset is base + index + displacement (each register by encoding number,
// AX CX DX BX SP BP SI DI), in the default segment unless a prefix overrides it.
struct AddressForm {
  uint8_t base, index, seg;
};
constexpr uint8_t no_register = 0xFF;
// ModRM rm 0-7 with mod 00-10, and mod 00 rm 110, the displacement alone.
constexpr uint8_t plain_address = 8;
inline constexpr std::array<AddressForm, 9> address_forms = {{
    {3, 6, seg_ds},                      // BX+SI
    {3, 7, seg_ds},                      // BX+DI
    {5, 6, seg_ss},                      // BP+SI
    {5, 7, seg_ss},                      // BP+DI
    {6, no_register, seg_ds},            // SI
    {7, no_register, seg_ds},            // DI
    {5, no_register, seg_ss},            // BP
    {3, no_register, seg_ds},            // BX
    {no_register, no_register, seg_ds},  // disp16
}};

// ---- prefixes -----------------------------------------------------------------------------

// As on the 80386, an instruction with its prefixes is at most 15 bytes long.
constexpr unsigned max_instruction_length = 15;

// What a byte is as a prefix: a segment override (its segment register number + 1), a repeat,
// or none.
constexpr uint8_t not_a_prefix = 0, repeat_equal = 0x10, repeat_not_equal = 0x20;
inline constexpr std::array<uint8_t, 256> prefixes = [] {
  std::array<uint8_t, 256> t{};
  t[0x26] = seg_es + 1, t[0x2E] = seg_cs + 1, t[0x36] = seg_ss + 1, t[0x3E] = seg_ds + 1;
  t[0xF3] = repeat_equal, t[0xF2] = repeat_not_equal;
  return t;
}();

// ---- the forms ----------------------------------------------------------------------------

// The interpreter's handler of an opcode (execute.cpp dispatches on it).
enum class Family : uint8_t {
  invalid,  // refused with a CpuError
  alu_rm,
  alu_group,
  test,
  inc_dec_reg,
  group_fe,
  group_f6,
  imul_imm,
  shift,
  cbw_cwd,
  string,
  jcc_short,
  jcc_near,
  jmp,
  call,
  ret,
  loop,
  interrupt,
  iret,
  trap,
  group_ff,
  mov_rm,
  mov_sreg,
  mov_imm,
  mov_moffs,
  lea,
  load_far,
  xchg,
  push_pop,
  pusha_popa,
  flags,
  xlat,
  io,
};

// What the translator makes of a form. Only the forms it emits host code for have a kind of their
// own; `exit` ends a region before the instruction, which the interpreter then runs.
enum class Kind : uint8_t {
  exit,      // not translated
  in_place,  // PUSHA, POPA: run by the interpreter from inside the region
  alu,       // sub: ADD OR ADC SBB AND SUB XOR CMP
  test,
  inc_dec,  // sub: 0 INC, 1 DEC
  not_neg,  // sub: 2 NOT, 3 NEG
  mul,      // sub: 4 MUL, 5 IMUL (accumulator forms)
  imul3,    // 69, 6B
  shift,    // sub: ROL ROR RCL RCR SHL SHR SAL SAR; count 1, immediate or CL
  mov,
  mov_to_sreg,    // 8E with ES or DS
  mov_from_sreg,  // 8C
  lea,
  load_far,  // LES, LDS (sub: the segment register)
  xchg,
  xlat,
  cbw,
  cwd,
  push,  // a register, a segment register, an immediate or memory
  pop,   // into a register, ES or DS, or memory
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

// Where an operand is.
enum class Arg : uint8_t {
  none,
  rm,      // the ModRM r/m operand: a register or memory
  mem,     // the same, memory only: the register form is invalid
  reg,     // the general register of the ModRM reg field
  sreg,    // the segment register of the ModRM reg field
  acc,     // AL or AX
  opreg,   // the general register in the opcode's low three bits
  opsreg,  // the segment register in the opcode's bits 3-4
  moffs,   // memory at the 16-bit address that follows the opcode
  imm,     // the immediate
  one,     // the constant 1 (a shift count)
  cl,
  dx,  // a port number
};

// What follows the opcode, ModRM and displacement.
enum class Imm : uint8_t {
  none,
  byte,
  word,
  sbyte,  // a byte, sign-extended to a word
  rel8,   // a branch displacement, sign-extended
  rel16,
  far,  // offset and segment
};

// What a form may write to memory: its r/m operand when that is memory, or always (the stack,
// ES:DI).
enum class Store : uint8_t { none, rm, always };

struct Costs {
  uint8_t reg = 0;  // register, immediate or operand-less form
  uint8_t mem = 0;  // the ModRM memory form
};

struct Form {
  Family family = Family::invalid;
  Kind kind = Kind::exit;
  uint8_t sub = 0;    // which operation of its kind
  uint8_t group = 0;  // nonzero: the ModRM reg field picks the form from groups[group]
  bool modrm = false;
  bool word = false;  // 16-bit operands
  Arg dst = Arg::none, src = Arg::none;
  Imm imm = Imm::none;
  Store store = Store::none;
  uint16_t reads = 0;   // arithmetic flags read
  uint16_t writes = 0;  // arithmetic flags always written
  Costs cost;           // of a group entry: the whole instruction's
  uint8_t rep = 0;      // a string instruction's cycles per repetition under a repeat prefix

  constexpr bool valid() const { return family != Family::invalid; }
  constexpr bool memory_only() const { return dst == Arg::mem || src == Arg::mem; }
};

// Extra cycles of a conditional branch or loop that is taken, and of a repeated string
// instruction before its first repetition.
constexpr uint8_t branch_taken = 7;
constexpr uint8_t rep_start = 5;

// 0F: only the near conditional jumps 0F 80-8F.
constexpr uint8_t two_byte_escape = 0x0F;

// The arithmetic flags condition code `cc` (O NO B NB Z NZ BE A S NS P NP L GE LE G) reads.
constexpr uint16_t condition_reads(unsigned cc) {
  constexpr uint16_t by_pair[8] = {OF, CF, ZF, CF | ZF, SF, PF, SF | OF, SF | OF | ZF};
  return by_pair[(cc >> 1) & 7];
}

// The group opcodes, by their index in Table::groups.
enum Group : uint8_t {
  no_group,
  group_80,
  group_81,
  group_82,
  group_83,
  group_8c,
  group_8e,
  group_8f,
  group_c0,
  group_c1,
  group_c6,
  group_c7,
  group_d0,
  group_d1,
  group_d2,
  group_d3,
  group_f6,
  group_f7,
  group_fe,
  group_ff,
  group_count,
};

struct Table {
  std::array<Form, 256> opcodes{};
  std::array<std::array<Form, 8>, group_count> groups{};
  std::array<Form, 16> near_jcc{};  // 0F 80-8F
};

namespace detail {

constexpr unsigned alu_cmp = 7;

constexpr Form alu_form(unsigned n, bool word) {
  Form f;
  f.kind = Kind::alu;
  f.sub = uint8_t(n);
  f.word = word;
  f.reads = n == 2 || n == 3 ? CF : 0;  // ADC, SBB
  f.writes = arith_flags;
  return f;
}

// 80-83: the eight ALU operations on r/m with an immediate.
constexpr std::array<Form, 8> alu_group(bool word, Imm imm) {
  std::array<Form, 8> g{};
  for (unsigned n = 0; n < 8; ++n) {
    Form f = alu_form(n, word);
    f.family = Family::alu_group;
    f.modrm = true;
    f.dst = Arg::rm, f.src = Arg::imm, f.imm = imm;
    f.store = n == alu_cmp ? Store::none : Store::rm;
    f.cost = {2, 7};
    g[n] = f;
  }
  return g;
}

// C0/C1 by an immediate, D0/D1 by 1, D2/D3 by CL: ROL ROR RCL RCR SHL SHR SAL SAR. The flags are
// those of a count that is not 0 (masked to five bits); a count of 0 changes none.
constexpr std::array<Form, 8> shift_group(bool word, Arg count, Imm imm) {
  std::array<Form, 8> g{};
  for (unsigned n = 0; n < 8; ++n) {
    Form& f = g[n];
    const bool through_carry = n == 2 || n == 3;
    f.family = Family::shift, f.kind = Kind::shift, f.sub = uint8_t(n);
    f.modrm = true, f.word = word;
    f.dst = Arg::rm, f.src = count, f.imm = imm;
    f.store = Store::rm;
    f.reads = through_carry ? CF : 0;
    f.writes = n < 4 ? uint16_t(CF | OF) : arith_flags;
    f.cost = through_carry ? Costs{9, 13} : Costs{3, 7};  // RCL and RCR take 6 more
  }
  return g;
}

// F6 on bytes, F7 on words: TEST imm, (unused), NOT, NEG, MUL, IMUL, DIV, IDIV.
constexpr std::array<Form, 8> group_f6_f7(bool word) {
  std::array<Form, 8> g{};
  for (Form& f : g) f.family = Family::group_f6, f.modrm = true, f.word = word, f.dst = Arg::rm;
  g[0].kind = Kind::test, g[0].src = Arg::imm, g[0].imm = word ? Imm::word : Imm::byte;
  g[0].writes = arith_flags;
  g[1].family = Family::invalid;
  g[2].kind = Kind::not_neg, g[2].store = Store::rm;
  g[3].kind = Kind::not_neg, g[3].store = Store::rm, g[3].writes = arith_flags;
  g[4].kind = Kind::mul, g[4].writes = arith_flags;
  g[5].kind = Kind::mul, g[5].writes = arith_flags;
  // DIV and IDIV are left to the interpreter, which reports their divide error.
  for (unsigned n = 0; n < 8; ++n) g[n].sub = uint8_t(n);
  const std::array<Costs, 8> bytes = {
      {{2, 5}, {2, 5}, {2, 6}, {2, 6}, {12, 15}, {12, 15}, {14, 17}, {19, 22}}};
  const std::array<Costs, 8> words = {
      {{2, 5}, {2, 5}, {2, 6}, {2, 6}, {17, 20}, {17, 20}, {22, 25}, {27, 30}}};
  for (unsigned n = 0; n < 8; ++n) g[n].cost = word ? words[n] : bytes[n];
  return g;
}

constexpr Table make_table() {
  Table t;
  auto& op = t.opcodes;
  const auto range = [&op](unsigned first, unsigned last, Form f) {
    for (unsigned o = first; o <= last; ++o) op[o] = f;
  };

  // 00-3D: ADD OR ADC SBB AND SUB XOR CMP in six forms each: r/m,r and r,r/m (byte, word),
  // then AL,imm8 and AX,imm16.
  for (unsigned n = 0; n < 8; ++n) {
    for (unsigned low = 0; low < 6; ++low) {
      Form f = alu_form(n, low & 1);
      f.family = Family::alu_rm;
      if (low < 2) {
        f.modrm = true, f.dst = Arg::rm, f.src = Arg::reg, f.cost = {2, 7};
        f.store = n == alu_cmp ? Store::none : Store::rm;
      } else if (low < 4) {
        f.modrm = true, f.dst = Arg::reg, f.src = Arg::rm, f.cost = {2, 6};
      } else {
        f.dst = Arg::acc, f.src = Arg::imm, f.imm = low & 1 ? Imm::word : Imm::byte;
        f.cost = {2, 2};
      }
      op[n * 8 + low] = f;
    }
  }

  // PUSH and POP of the segment registers (0F is never POP CS here); POP SS holds off
  // interrupts for one instruction, which the translator leaves to the interpreter.
  for (unsigned seg = 0; seg < 4; ++seg) {
    Form push;
    push.family = Family::push_pop, push.kind = Kind::push, push.word = true;
    push.src = Arg::opsreg, push.store = Store::always, push.cost = {2, 2};
    op[seg * 8 + 6] = push;
    if (seg == seg_cs) continue;
    Form pop = push;
    pop.kind = seg == seg_ss ? Kind::exit : Kind::pop;
    pop.src = Arg::none, pop.dst = Arg::opsreg, pop.store = Store::none, pop.cost = {7, 7};
    op[seg * 8 + 7] = pop;
  }

  {  // 0F 80-8F: Jcc rel16, the condition in the second byte; not taken
    Form f;
    f.family = Family::jcc_near, f.cost = {3, 3};
    op[two_byte_escape] = f;
    f.kind = Kind::jcc, f.imm = Imm::rel16;
    for (unsigned cc = 0; cc < 16; ++cc) {
      t.near_jcc[cc] = f;
      t.near_jcc[cc].sub = uint8_t(cc), t.near_jcc[cc].reads = condition_reads(cc);
    }
  }

  for (unsigned r = 0; r < 8; ++r) {
    Form f;
    f.word = true;
    f.family = Family::inc_dec_reg, f.kind = Kind::inc_dec, f.sub = 0, f.dst = Arg::opreg;
    f.writes = arith_flags & ~CF, f.cost = {2, 2};
    op[0x40 + r] = f;  // INC r16
    f.sub = 1;
    op[0x48 + r] = f;  // DEC r16
    f = {};
    f.word = true;
    f.family = Family::push_pop, f.kind = Kind::push, f.src = Arg::opreg;
    f.store = Store::always, f.cost = {2, 2};
    op[0x50 + r] = f;  // PUSH r16
    f.kind = Kind::pop, f.src = Arg::none, f.dst = Arg::opreg;
    f.store = Store::none, f.cost = {4, 4};
    op[0x58 + r] = f;  // POP r16
  }

  {  // PUSHA, POPA
    Form f;
    f.family = Family::pusha_popa, f.kind = Kind::in_place, f.word = true;
    f.store = Store::always, f.cost = {18, 18};
    op[0x60] = f;
    f.store = Store::none, f.cost = {24, 24};
    op[0x61] = f;
  }

  {  // PUSH imm16, PUSH imm8 (sign-extended)
    Form f;
    f.family = Family::push_pop, f.kind = Kind::push, f.word = true, f.src = Arg::imm;
    f.imm = Imm::word, f.store = Store::always, f.cost = {2, 2};
    op[0x68] = f;
    f.imm = Imm::sbyte;
    op[0x6A] = f;
  }

  {  // IMUL r16, r/m16, imm16 and imm8 (sign-extended)
    Form f;
    f.family = Family::imul_imm, f.kind = Kind::imul3, f.modrm = true, f.word = true;
    f.dst = Arg::reg, f.src = Arg::rm, f.imm = Imm::word, f.writes = arith_flags;
    f.cost = {22, 25};
    op[0x69] = f;
    f.imm = Imm::sbyte, f.cost = {14, 17};
    op[0x6B] = f;
  }

  for (unsigned cc = 0; cc < 16; ++cc) {  // Jcc rel8; not taken
    Form f;
    f.family = Family::jcc_short, f.kind = Kind::jcc, f.sub = uint8_t(cc), f.imm = Imm::rel8;
    f.reads = condition_reads(cc), f.cost = {3, 3};
    op[0x70 + cc] = f;
  }

  // 80 r/m8,imm8  81 r/m16,imm16  82 (80 again)  83 r/m16,imm8 sign-extended.
  const auto group = [&op](unsigned opcode, Group g, Form f) {
    f.group = g;
    op[opcode] = f;
  };
  t.groups[group_80] = alu_group(false, Imm::byte);
  t.groups[group_81] = alu_group(true, Imm::word);
  t.groups[group_82] = alu_group(false, Imm::byte);
  t.groups[group_83] = alu_group(true, Imm::sbyte);
  group(0x80, group_80, t.groups[group_80][0]);
  group(0x81, group_81, t.groups[group_81][0]);
  group(0x82, group_82, t.groups[group_82][0]);
  group(0x83, group_83, t.groups[group_83][0]);

  for (unsigned w = 0; w < 2; ++w) {
    Form f;
    f.modrm = true, f.word = w;
    f.family = Family::test, f.kind = Kind::test, f.dst = Arg::rm, f.src = Arg::reg;
    f.writes = arith_flags, f.cost = {2, 5};
    op[0x84 + w] = f;  // TEST r/m, r
    f.family = Family::xchg, f.kind = Kind::xchg, f.store = Store::rm, f.writes = 0;
    f.cost = {3, 5};
    op[0x86 + w] = f;  // XCHG r/m, r
    f.family = Family::mov_rm, f.kind = Kind::mov, f.cost = {2, 2};
    op[0x88 + w] = f;  // MOV r/m, r
    f.dst = Arg::reg, f.src = Arg::rm, f.store = Store::none, f.cost = {2, 4};
    op[0x8A + w] = f;  // MOV r, r/m
  }

  {  // 8C MOV r/m16,sreg; 8E MOV sreg,r/m16. Loading CS this way does not exist on the 80286;
     // loading SS holds off interrupts for one instruction, left to the interpreter.
    std::array<Form, 8>& from = t.groups[group_8c];
    std::array<Form, 8>& to = t.groups[group_8e];
    for (unsigned s = 0; s < 4; ++s) {
      Form& f = from[s];
      f.family = Family::mov_sreg, f.kind = Kind::mov_from_sreg, f.modrm = true, f.word = true;
      f.dst = Arg::rm, f.src = Arg::sreg, f.store = Store::rm, f.cost = {2, 2};
      if (s == seg_cs) continue;
      Form& g = to[s];
      g.family = Family::mov_sreg, g.kind = s == seg_ss ? Kind::exit : Kind::mov_to_sreg;
      g.modrm = true, g.word = true, g.dst = Arg::sreg, g.src = Arg::rm, g.cost = {2, 5};
    }
    group(0x8C, group_8c, from[0]);
    group(0x8E, group_8e, to[0]);
  }

  {  // LEA, LES, LDS: the register form is invalid.
    Form f;
    f.family = Family::lea, f.kind = Kind::lea, f.modrm = true, f.word = true;
    f.dst = Arg::reg, f.src = Arg::mem, f.cost = {2, 2};
    op[0x8D] = f;
    f.family = Family::load_far, f.kind = Kind::load_far, f.sub = seg_es, f.cost = {7, 7};
    op[0xC4] = f;
    f.sub = seg_ds;
    op[0xC5] = f;
  }

  {  // 8F /0 POP r/m16
    Form f;
    f.family = Family::push_pop, f.kind = Kind::pop, f.modrm = true, f.word = true;
    f.dst = Arg::rm, f.store = Store::rm, f.cost = {5, 5};
    t.groups[group_8f][0] = f;
    group(0x8F, group_8f, f);
  }

  for (unsigned r = 0; r < 8; ++r) {  // XCHG r16, AX (90 is NOP)
    Form f;
    f.family = Family::xchg, f.kind = Kind::xchg, f.word = true;
    f.dst = Arg::opreg, f.src = Arg::acc, f.cost = {3, 3};
    op[0x90 + r] = f;
  }

  {
    Form f;
    f.family = Family::cbw_cwd, f.kind = Kind::cbw, f.word = true, f.cost = {3, 3};
    op[0x98] = f;
    f.kind = Kind::cwd, f.cost = {2, 2};
    op[0x99] = f;
  }

  {  // CALL ptr16:16, JMP ptr16:16
    Form f;
    f.family = Family::call, f.imm = Imm::far, f.store = Store::always, f.cost = {18, 18};
    op[0x9A] = f;
    f.family = Family::jmp, f.store = Store::none, f.cost = {13, 13};
    op[0xEA] = f;
  }

  {  // PUSHF POPF SAHF LAHF
    Form f;
    f.family = Family::flags, f.word = true;
    f.kind = Kind::pushf, f.store = Store::always, f.reads = arith_flags, f.cost = {4, 4};
    op[0x9C] = f;
    f = {};
    f.family = Family::flags, f.word = true;
    f.writes = arith_flags, f.cost = {5, 5};  // POPF may set IF and TF
    op[0x9D] = f;
    f.kind = Kind::flag_op, f.writes = ah_flags, f.cost = {3, 3}, f.word = false;
    op[0x9E] = f;
    f.writes = 0, f.reads = ah_flags, f.cost = {2, 2};
    op[0x9F] = f;
  }

  for (unsigned w = 0; w < 2; ++w) {  // MOV AL/AX, [addr]; MOV [addr], AL/AX
    Form f;
    f.family = Family::mov_moffs, f.kind = Kind::mov, f.word = w;
    f.dst = Arg::acc, f.src = Arg::moffs, f.cost = {4, 4};
    op[0xA0 + w] = f;
    f.dst = Arg::moffs, f.src = Arg::acc, f.store = Store::rm, f.cost = {2, 2};
    op[0xA2 + w] = f;
  }

  for (unsigned w = 0; w < 2; ++w) {  // the string instructions, from DS:SI (or the override)
    Form f;                           // and to ES:DI
    f.family = Family::string, f.kind = Kind::string, f.word = w;
    f.store = Store::always, f.cost = {7, 7}, f.rep = 4;
    op[0xA4 + w] = f;  // MOVS
    f.store = Store::none, f.writes = arith_flags, f.cost = {10, 10}, f.rep = 9;
    op[0xA6 + w] = f;  // CMPS
    f.store = Store::always, f.writes = 0, f.cost = {4, 4}, f.rep = 5;
    op[0xAA + w] = f;  // STOS
    f.store = Store::none, f.cost = {5, 5}, f.rep = 6;
    op[0xAC + w] = f;  // LODS
    f.writes = arith_flags, f.cost = {7, 7}, f.rep = 8;
    op[0xAE + w] = f;  // SCAS

    f = {};
    f.family = Family::test, f.kind = Kind::test, f.word = w, f.dst = Arg::acc;
    f.src = Arg::imm, f.imm = w ? Imm::word : Imm::byte, f.writes = arith_flags, f.cost = {2, 2};
    op[0xA8 + w] = f;  // TEST AL/AX, imm
  }

  for (unsigned r = 0; r < 16; ++r) {  // MOV r8, imm8; MOV r16, imm16
    Form f;
    f.family = Family::mov_imm, f.kind = Kind::mov, f.word = r >= 8;
    f.dst = Arg::opreg, f.src = Arg::imm, f.imm = r >= 8 ? Imm::word : Imm::byte;
    f.cost = {2, 2};
    op[0xB0 + r] = f;
  }

  t.groups[group_c0] = shift_group(false, Arg::imm, Imm::byte);
  t.groups[group_c1] = shift_group(true, Arg::imm, Imm::byte);
  t.groups[group_d0] = shift_group(false, Arg::one, Imm::none);
  t.groups[group_d1] = shift_group(true, Arg::one, Imm::none);
  t.groups[group_d2] = shift_group(false, Arg::cl, Imm::none);
  t.groups[group_d3] = shift_group(true, Arg::cl, Imm::none);
  group(0xC0, group_c0, t.groups[group_c0][0]);
  group(0xC1, group_c1, t.groups[group_c1][0]);
  group(0xD0, group_d0, t.groups[group_d0][0]);
  group(0xD1, group_d1, t.groups[group_d1][0]);
  group(0xD2, group_d2, t.groups[group_d2][0]);
  group(0xD3, group_d3, t.groups[group_d3][0]);

  {  // RET imm16, RET, RETF imm16, RETF: the immediate is the stack bytes released
    Form f;
    f.family = Family::ret, f.kind = Kind::ret, f.src = Arg::imm, f.imm = Imm::word;
    f.cost = {11, 11};
    op[0xC2] = f;
    f.src = Arg::none, f.imm = Imm::none;
    op[0xC3] = f;
    f.sub = 1, f.src = Arg::imm, f.imm = Imm::word, f.cost = {19, 19};
    op[0xCA] = f;
    f.src = Arg::none, f.imm = Imm::none;
    op[0xCB] = f;
  }

  for (unsigned w = 0; w < 2; ++w) {  // C6 /0 MOV r/m8, imm8; C7 /0 MOV r/m16, imm16
    Form f;
    f.family = Family::mov_imm, f.kind = Kind::mov, f.modrm = true, f.word = w;
    f.dst = Arg::rm, f.src = Arg::imm, f.imm = w ? Imm::word : Imm::byte;
    f.store = Store::rm, f.cost = {2, 2};
    const Group g = w ? group_c7 : group_c6;
    t.groups[g][0] = f;
    group(0xC6 + w, g, f);
  }

  {  // INT3, INT imm8 (they push FLAGS), IRET
    Form f;
    f.family = Family::interrupt, f.store = Store::always, f.reads = arith_flags;
    f.cost = {33, 33};
    op[0xCC] = f;
    f.src = Arg::imm, f.imm = Imm::byte, f.cost = {37, 37};
    op[0xCD] = f;
    f = {};
    f.family = Family::iret, f.writes = arith_flags, f.cost = {22, 22};
    op[0xCF] = f;
  }

  {  // XLAT: AL from DS:BX+AL
    Form f;
    f.family = Family::xlat, f.kind = Kind::xlat, f.dst = Arg::acc, f.cost = {5, 5};
    op[0xD7] = f;
  }

  for (unsigned n = 0; n < 4; ++n) {  // E0 LOOPNZ, E1 LOOPZ, E2 LOOP, E3 JCXZ
    Form f;
    f.family = Family::loop, f.kind = Kind::loop, f.imm = Imm::rel8;
    f.reads = n < 2 ? ZF : 0, f.cost = n == 3 ? Costs{5, 5} : Costs{11, 11};
    op[0xE0 + n] = f;
  }

  for (unsigned w = 0; w < 2; ++w) {  // IN and OUT, the port an immediate byte or DX
    Form f;
    f.family = Family::io, f.word = w;
    f.dst = Arg::acc, f.src = Arg::imm, f.imm = Imm::byte, f.cost = {12, 12};
    op[0xE4 + w] = f;
    f.dst = Arg::imm, f.src = Arg::acc, f.cost = {10, 10};
    op[0xE6 + w] = f;
    f.imm = Imm::none;
    f.dst = Arg::acc, f.src = Arg::dx, f.cost = {13, 13};
    op[0xEC + w] = f;
    f.dst = Arg::dx, f.src = Arg::acc, f.cost = {11, 11};
    op[0xEE + w] = f;
  }

  {  // CALL rel16, JMP rel16, JMP rel8
    Form f;
    f.family = Family::call, f.kind = Kind::call, f.imm = Imm::rel16, f.store = Store::always;
    f.cost = {8, 8};
    op[0xE8] = f;
    f.family = Family::jmp, f.kind = Kind::jmp, f.store = Store::none;
    op[0xE9] = f;
    f.imm = Imm::rel8;
    op[0xEB] = f;
  }

  {  // the native bridge's trap and its function number: what the function does is its own
    Form f;
    f.family = Family::trap, f.src = Arg::imm, f.imm = Imm::word, f.reads = arith_flags;
    f.cost = {2, 2};
    op[0xF1] = f;
  }

  {  // CMC CLC STC CLI STI CLD STD. STI lets interrupts in one instruction late, which the
     // translator leaves to the interpreter.
    Form f;
    f.family = Family::flags, f.kind = Kind::flag_op, f.cost = {2, 2};
    f.reads = CF, f.writes = CF;
    op[0xF5] = f;
    f.reads = 0;
    range(0xF8, 0xF9, f);
    f.writes = 0, f.cost = {3, 3};
    op[0xFA] = f;
    f.kind = Kind::exit;
    op[0xFB] = f;
    f.kind = Kind::flag_op, f.cost = {2, 2};
    range(0xFC, 0xFD, f);
  }

  t.groups[group_f6] = group_f6_f7(false);
  t.groups[group_f7] = group_f6_f7(true);
  {
    Form f;
    f.family = Family::group_f6, f.modrm = true, f.dst = Arg::rm;
    group(0xF6, group_f6, f);
    f.word = true;
    group(0xF7, group_f7, f);
  }

  {  // FE: INC, DEC r/m8
    Form f;
    f.family = Family::group_fe, f.modrm = true, f.dst = Arg::rm, f.cost = {2, 6};
    group(0xFE, group_fe, f);
    f.kind = Kind::inc_dec, f.store = Store::rm, f.writes = arith_flags & ~CF;
    t.groups[group_fe][0] = f;
    f.sub = 1;
    t.groups[group_fe][1] = f;
  }

  {  // FF: INC, DEC, CALL near, CALL far, JMP near, JMP far, PUSH on a word operand
    Form f;
    f.family = Family::group_ff, f.modrm = true, f.word = true, f.dst = Arg::rm;
    group(0xFF, group_ff, f);
    std::array<Form, 8>& g = t.groups[group_ff];
    g.fill(f);
    g[0].kind = Kind::inc_dec, g[0].store = Store::rm, g[0].writes = arith_flags & ~CF;
    g[1] = g[0], g[1].sub = 1;
    g[2].kind = Kind::call_indirect, g[2].store = Store::always;
    g[3].dst = Arg::mem, g[3].store = Store::always;  // the far pointer is in memory
    g[4].kind = Kind::jmp_indirect;
    g[5].dst = Arg::mem;
    g[6].kind = Kind::push, g[6].store = Store::always;
    g[7].family = Family::invalid;
    const std::array<Costs, 8> costs = {
        {{2, 6}, {2, 6}, {8, 11}, {23, 23}, {8, 11}, {18, 18}, {5, 5}, {5, 5}}};
    for (unsigned n = 0; n < 8; ++n) g[n].cost = costs[n];
  }
  return t;
}

}  // namespace detail

inline constexpr Table table = detail::make_table();

// The form an opcode and, for a group, its ModRM reg field give.
constexpr const Form& form_of(uint8_t opcode, unsigned reg = 0) {
  const Form& f = table.opcodes[opcode];
  return f.group ? table.groups[f.group][reg & 7] : f;
}

}  // namespace pc::isa

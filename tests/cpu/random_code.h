#pragma once
// Random instruction sequences from the set the show's machine code uses, with what each leaves
// of the arithmetic flags, so a comparison can leave out what the processor leaves undefined.
// No sequence loads a segment register with a value of its own (a loaded ES or DS is read back
// and restored), uses the CS override, INT/IRET or port I/O, or POPFs a value it made up;
// branches only jump forwards over the next piece, so a sequence ends at its last byte.
//
// A generator for the whole machine also makes what only engines compared with each other on a
// machine with a VGA take (extra()): CS overrides and displacements near a segment's end, ES and
// DS loaded with anything, stores into the running code, port I/O and the VGA's registers (the
// ways its window takes writes), STI, POPF, a native function's nested run, loops that go back,
// indirect jumps, any bytes at all. It does not follow their flags: such a comparison looks at
// every flag.
#include <cstdint>
#include <random>

#include "cpu_rig.h"

namespace pc::test {

inline constexpr uint16_t arith = CF | PF | AF | ZF | SF | OF;

// One generated piece: its bytes and what it does with the arithmetic flags.
struct Piece {
  Bytes bytes;
  uint16_t reads = 0;
  uint16_t defines = 0;
  uint16_t undefines = 0;
};

class Generator {
 public:
  explicit Generator(uint32_t seed, bool whole_machine = false)
      : rng_(seed), whole_machine_(whole_machine) {}

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
  uint8_t byte() { return uint8_t(pick(256)); }
  uint16_t word() { return uint16_t(pick(65536)); }

  // A sequence of pieces; `undefined` returns the flags not to compare at the end.
  Bytes sequence(unsigned count, uint16_t& undefined) {
    Bytes code;
    undefined = 0;
    for (unsigned i = 0; i < count; ++i) {
      Piece p;
      do p = whole_machine_ && pick(5) == 0 ? Piece{extra()} : piece();
      while (p.reads & undefined);
      undefined = uint16_t((undefined & ~p.defines) | p.undefines);
      code.insert(code.end(), p.bytes.begin(), p.bytes.end());
    }
    return code;
  }

 private:
  // A data segment override (never CS), or none.
  void maybe_override(Bytes& b) {
    static constexpr uint8_t prefixes[] = {0x26, 0x36, 0x3E, 0x2E};
    if (pick(4) == 0) b.push_back(prefixes[pick(whole_machine_ ? 4 : 3)]);
  }
  // ModRM with `reg` in the reg field; a register r/m is never SP when `word_dest`.
  void modrm(Bytes& b, unsigned reg, bool word_dest, bool memory_only = false) {
    unsigned mod = memory_only ? pick(3) : pick(4);
    unsigned rm = pick(8);
    if (mod == 3 && word_dest && rm == 4) rm = 3;
    b.push_back(uint8_t(mod << 6 | reg << 3 | rm));
    if (mod == 1) b.push_back(byte());
    if (mod == 2 || (mod == 0 && rm == 6))
      b.push_back(byte()), b.push_back(whole_machine_ && pick(4) == 0 ? 0xFF : byte());
  }
  unsigned reg_not_sp() {
    const unsigned r = pick(7);
    return r >= 4 ? r + 1 : r;
  }
  void imm(Bytes& b, bool word) {
    b.push_back(byte());
    if (word) b.push_back(byte());
  }
  static uint16_t alu_defines(unsigned alu) {
    return (alu == 1 || alu == 4 || alu == 6) ? arith & ~AF : arith;
  }
  static uint16_t alu_undefines(unsigned alu) {
    return (alu == 1 || alu == 4 || alu == 6) ? AF : 0;
  }
  static uint16_t alu_reads(unsigned alu) { return (alu == 2 || alu == 3) ? CF : 0; }
  static uint16_t condition_reads(unsigned cc) {
    static constexpr uint16_t by_pair[8] = {OF, CF, ZF, CF | ZF, SF, PF, SF | OF, SF | OF | ZF};
    return by_pair[(cc >> 1) & 7];
  }

  Piece piece() {
    Piece p;
    Bytes& b = p.bytes;
    const bool word = pick(2);
    switch (pick(30)) {
      case 0:
      case 1: {  // ALU r/m,r and r,r/m
        const unsigned alu = pick(8), dir = pick(2);
        maybe_override(b);
        b.push_back(uint8_t(alu << 3 | dir << 1 | word));
        modrm(b, dir && word ? reg_not_sp() : pick(8), word && !dir);
        p.reads = alu_reads(alu), p.defines = alu_defines(alu), p.undefines = alu_undefines(alu);
        break;
      }
      case 2: {  // ALU accumulator, immediate
        const unsigned alu = pick(8);
        b.push_back(uint8_t(alu << 3 | 4 | word));
        imm(b, word);
        p.reads = alu_reads(alu), p.defines = alu_defines(alu), p.undefines = alu_undefines(alu);
        break;
      }
      case 3:
      case 4: {  // 80-83 group
        const unsigned alu = pick(8), form = pick(4);
        maybe_override(b);
        b.push_back(uint8_t(0x80 + form));
        modrm(b, alu, form & 1);
        imm(b, form == 1);
        p.reads = alu_reads(alu), p.defines = alu_defines(alu), p.undefines = alu_undefines(alu);
        break;
      }
      case 5: {  // TEST
        static constexpr uint8_t forms[] = {0x84, 0x85, 0xA8, 0xA9, 0xF6, 0xF7};
        const uint8_t op = forms[pick(6)];
        maybe_override(b);
        b.push_back(op);
        if (op == 0xA8 || op == 0xA9) imm(b, op & 1);
        if (op == 0x84 || op == 0x85) modrm(b, pick(8), false);
        if (op >= 0xF6) modrm(b, 0, false), imm(b, op & 1);
        p.defines = arith & ~AF, p.undefines = AF;
        break;
      }
      case 6: {  // INC/DEC
        if (pick(2)) {
          b.push_back(uint8_t(0x40 + pick(2) * 8 + reg_not_sp()));
        } else {
          maybe_override(b);
          b.push_back(word ? 0xFF : 0xFE);
          modrm(b, pick(2), word);
        }
        p.defines = arith & ~CF;
        break;
      }
      case 7: {  // NEG/NOT
        const unsigned sub = 2 + pick(2);
        maybe_override(b);
        b.push_back(word ? 0xF7 : 0xF6);
        modrm(b, sub, word);
        if (sub == 3) p.defines = arith;
        break;
      }
      case 8: {  // MUL/IMUL/DIV/IDIV
        const unsigned sub = 4 + pick(4);
        maybe_override(b);
        b.push_back(word ? 0xF7 : 0xF6);
        modrm(b, sub, false);
        p.defines = sub < 6 ? CF | OF : 0;
        p.undefines = sub < 6 ? SF | ZF | AF | PF : arith;
        break;
      }
      case 9: {  // IMUL r16, r/m16, imm
        const bool wide_imm = pick(2);
        maybe_override(b);
        b.push_back(wide_imm ? 0x69 : 0x6B);
        modrm(b, reg_not_sp(), false);
        imm(b, wide_imm);
        p.defines = CF | OF, p.undefines = SF | ZF | AF | PF;
        break;
      }
      case 10:
        b.push_back(pick(2) ? 0x98 : 0x99);
        break;
      case 11:
      case 12:
        return shift(word);
      case 13: {  // MOV r/m forms
        const unsigned dir = pick(2);
        maybe_override(b);
        b.push_back(uint8_t(0x88 | dir << 1 | word));
        modrm(b, dir && word ? reg_not_sp() : pick(8), word && !dir);
        break;
      }
      case 14: {  // MOV immediate forms and the accumulator-offset forms
        const unsigned form = pick(3);
        if (form == 0) {
          b.push_back(uint8_t(word ? 0xB8 + reg_not_sp() : 0xB0 + pick(8)));
          imm(b, word);
        } else if (form == 1) {
          maybe_override(b);
          b.push_back(word ? 0xC7 : 0xC6);
          modrm(b, 0, word);
          imm(b, word);
        } else {
          maybe_override(b);
          b.push_back(uint8_t(0xA0 + pick(4)));
          imm(b, true);
        }
        break;
      }
      case 15: {  // XCHG
        if (pick(2)) {
          b.push_back(uint8_t(0x90 + reg_not_sp()));
        } else {
          maybe_override(b);
          b.push_back(word ? 0x87 : 0x86);
          modrm(b, word ? reg_not_sp() : pick(8), word);
        }
        break;
      }
      case 16:  // LEA
        maybe_override(b);
        b.push_back(0x8D);
        modrm(b, reg_not_sp(), false, true);
        break;
      case 17: {  // LES/LDS or MOV ES/DS: read the loaded segment back, then restore it
        const bool ds = pick(2);
        const unsigned seg = ds ? 3 : 0;
        maybe_override(b);
        if (pick(2)) {
          b.push_back(ds ? 0xC5 : 0xC4);
          modrm(b, reg_not_sp(), false, true);
        } else {
          b.push_back(0x8E);
          modrm(b, seg, false);
        }
        b.push_back(0x8C), b.push_back(uint8_t(0xC0 | seg << 3 | reg_not_sp()));
        b.push_back(ds ? 0x06 : 0x1E), b.push_back(ds ? 0x1F : 0x07);  // PUSH ES/DS, POP DS/ES
        break;
      }
      case 18: {  // MOV r/m16, sreg
        maybe_override(b);
        b.push_back(0x8C);
        modrm(b, pick(4), true);
        break;
      }
      case 19: {  // a push, then a pop
        switch (pick(5)) {
          case 0:
            b.push_back(uint8_t(0x50 + pick(8)));
            break;  // PUSH SP included
          case 1:
            b.push_back(uint8_t(0x06 + 8 * pick(4)));
            break;
          case 2:
            b.push_back(0x68), imm(b, true);
            break;
          case 3:
            b.push_back(0x6A), imm(b, false);
            break;
          default:
            maybe_override(b), b.push_back(0xFF), modrm(b, 6, false);
            break;
        }
        if (pick(2)) {
          b.push_back(uint8_t(0x58 + reg_not_sp()));
        } else {
          maybe_override(b);
          b.push_back(0x8F);
          modrm(b, 0, true);
        }
        break;
      }
      case 20:
        b = {0x60, 0x61};
        break;    // PUSHA, POPA
      case 21: {  // PUSHF, then POPF or POP r16; LAHF; SAHF
        const unsigned form = pick(4);
        if (form == 0) b = {0x9C, 0x9D}, p.reads = arith, p.defines = arith;
        if (form == 1) b = {0x9C, uint8_t(0x58 + reg_not_sp())}, p.reads = arith;
        if (form == 2) b = {0x9F}, p.reads = arith;
        if (form == 3) b = {0x9E}, p.defines = arith & ~OF;
        break;
      }
      case 22: {  // CLC STC CMC CLD STD
        static constexpr uint8_t ops[] = {0xF8, 0xF9, 0xF5, 0xFC, 0xFD};
        b.push_back(ops[pick(5)]);
        if (b[0] == 0xF5) p.reads = CF;
        if (b[0] <= 0xF9) p.defines = CF;
        break;
      }
      case 23:
      case 24: {  // string instructions, repeated with a small count or once
        static constexpr uint8_t ops[] = {0xA4, 0xA5, 0xA6, 0xA7, 0xAA,
                                          0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
        const uint8_t op = ops[pick(10)];
        const unsigned rep = pick(3);
        if (rep) b.push_back(0xB9), b.push_back(uint8_t(1 + pick(20))), b.push_back(0);
        maybe_override(b);
        if (rep) b.push_back(rep == 1 ? 0xF3 : 0xF2);
        b.push_back(op);
        if (op == 0xA6 || op == 0xA7 || op == 0xAE || op == 0xAF) p.defines = arith;
        break;
      }
      case 25:
      case 26: {  // a conditional branch or loop over the next piece
        Piece next = simple_piece();
        const unsigned form = pick(3);
        const unsigned cc = pick(16);
        if (form == 0) {
          b = {uint8_t(0x70 + cc), uint8_t(next.bytes.size())};
          p.reads = condition_reads(cc);
        } else if (form == 1) {
          b = {0x0F, uint8_t(0x80 + cc), uint8_t(next.bytes.size()), 0};
          p.reads = condition_reads(cc);
        } else {
          const uint8_t op = uint8_t(0xE0 + pick(4));
          b = {op, uint8_t(next.bytes.size())};
          if (op < 0xE2) p.reads = ZF;
        }
        b.insert(b.end(), next.bytes.begin(), next.bytes.end());
        p.reads |= next.reads;
        p.undefines = next.undefines;
        break;
      }
      case 27: {  // an unconditional jump over the next piece
        const Piece next = simple_piece();
        if (pick(2)) {
          b = {0xEB, uint8_t(next.bytes.size())};
        } else {
          b = {0xE9, uint8_t(next.bytes.size()), 0};
        }
        b.insert(b.end(), next.bytes.begin(), next.bytes.end());
        break;
      }
      case 28:  // CALL to a RET just ahead, then jump over it; or the same with RET imm16
        if (pick(2)) {
          b = {0xE8, 0x02, 0x00, 0xEB, 0x01, 0xC3};
        } else {
          b = {0x6A, byte(), 0xE8, 0x02, 0x00, 0xEB, 0x03, 0xC2, 0x02, 0x00};
        }
        break;
      default:  // XLAT
        maybe_override(b);
        b.push_back(0xD7);
        break;
    }
    return p;
  }

  // A whole-machine piece (see the top).
  Bytes extra() {
    Bytes b;
    switch (pick(10)) {
      case 0: {  // ES or DS loaded with whatever: from r/m, by LES/LDS, or popped
        const unsigned seg = pick(2) ? 3 : 0;
        const unsigned form = pick(3);
        if (form == 2) return {uint8_t(0x06 + 8 * pick(4)), uint8_t(seg ? 0x1F : 0x07)};
        maybe_override(b);
        if (form == 0) b.push_back(0x8E), modrm(b, seg, false);
        if (form == 1) b.push_back(seg ? 0xC5 : 0xC4), modrm(b, reg_not_sp(), false, true);
        return b;
      }
      case 1: {  // a store into the running code, through CS
        const bool word = pick(2);
        b = {0x2E, uint8_t(word ? 0xC7 : 0xC6), 0x06, uint8_t(pick(64)), 0x00};
        imm(b, word);
        return b;
      }
      case 2: {  // ports, POPF of the flags just pushed, STI, and DAA and HLT, which fault
        static constexpr uint8_t ops[] = {0xE4, 0xE6, 0xEC, 0xEE, 0x9D, 0xFB, 0x27, 0xF4};
        const uint8_t op = ops[pick(8)];
        if (op == 0x9D) b.push_back(0x9C);
        b.push_back(op);
        if (op == 0xE4 || op == 0xE6) b.push_back(byte());
        return b;
      }
      case 3:  // call $+3; pop ax; add ax,6; jmp ax: an indirect jump to just after itself
        return {0xE8, 0x00, 0x00, 0x58, 0x05, 0x06, 0x00, 0xFF, 0xE0};
      case 4:  // call far F000:0004: the rig's native function 1, which runs code of its own
        return {0x9A, 0x04, 0x00, 0x00, 0xF0};
      case 5: {  // the VGA's map mask, memory mode (chain-4, unchained, odd/even) or memory map
        // (A0000h 64 KiB or 128 KiB, B8000h): mov dx,port; mov ax,value:index; out dx,ax
        static constexpr uint8_t modes[] = {0x0E, 0x06, 0x02}, maps[] = {0x05, 0x01, 0x0D};
        const unsigned what = pick(3);
        if (what == 2) return {0xBA, 0xCE, 0x03, 0xB8, 0x06, maps[pick(3)], 0xEF};
        const uint8_t index = what == 0 ? 0x02 : 0x04;
        const uint8_t value = what == 0 ? uint8_t(pick(16)) : modes[pick(3)];
        return {0xBA, 0xC4, 0x03, 0xB8, index, value, 0xEF};
      }
      case 6:
      case 7:
      case 8:
        return loop();
      default:
        return {byte(), byte()};
    }
  }

  // MOV CX,n; top: pieces; LOOP top (or DEC CX and JNZ top).
  Bytes loop() {
    Bytes b = {0xB9, uint8_t(1 + pick(8)), 0x00};
    for (unsigned n = 1 + pick(4); n > 0; --n) {
      const Piece p = simple_piece();
      b.insert(b.end(), p.bytes.begin(), p.bytes.end());
    }
    const int back = 3 - int(b.size()) - 2;
    if (back < -128) return {};
    if (pick(2)) {
      b.push_back(0xE2), b.push_back(uint8_t(back));
    } else {
      b.push_back(0x49), b.push_back(0x75), b.push_back(uint8_t(back - 1));
    }
    return b;
  }

  // A piece without control flow, for the branches to jump over.
  Piece simple_piece() {
    for (;;) {
      Piece p = piece();
      const uint8_t first = p.bytes[0];
      const bool branches = (first >= 0x70 && first < 0x80) || first == 0x0F || first == 0xEB ||
                            first == 0xE9 || first == 0xE8 || first == 0x6A || first == 0xB9 ||
                            (first >= 0xE0 && first < 0xE4);
      if (!branches && p.bytes.size() < 100) return p;
    }
  }

  // Shifts and rotates with a count known here (MOV CL first for the CL forms).
  Piece shift(bool word) {
    Piece p;
    Bytes& b = p.bytes;
    const unsigned sub = pick(8), form = pick(3);
    unsigned count = 1;
    if (form == 1) count = pick(32), b.push_back(0xB1), b.push_back(uint8_t(count));
    if (form == 2) count = pick(256);
    maybe_override(b);
    b.push_back(uint8_t((form == 0 ? 0xD0 : form == 1 ? 0xD2 : 0xC0) | word));
    modrm(b, sub, word);
    if (form == 2) b.push_back(uint8_t(count));
    count &= 0x1F;
    const unsigned width = word ? 16 : 8;
    if (count == 0) return p;
    const uint16_t of = count == 1 ? OF : 0;
    if (sub < 4) {  // rotates change CF and OF only
      p.defines = CF | of;
      p.undefines = OF & ~of;
    } else {
      const uint16_t cf = count < width ? CF : 0;
      p.defines = uint16_t(SF | ZF | PF | cf | of);
      p.undefines = uint16_t(AF | (CF & ~cf) | (OF & ~of));
    }
    return p;
  }

  std::mt19937 rng_;
  bool whole_machine_;
};

}  // namespace pc::test

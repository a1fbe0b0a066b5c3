#pragma once
// The CPU profile: how many clock cycles each instruction takes and how long a cycle is. One
// profile, a 386DX at 33 MHz in real mode, after the processor's published cycle counts (the
// "+m" of a branch, the length of the next instruction, is taken as 1).
#include <array>
#include <cstdint>

#include "pc/clock.h"

namespace pc::cost {

constexpr Nanos ns_per_cycle = 30;  // 33.3 MHz

struct Costs {
  uint8_t reg = 0;  // register, immediate or operand-less form
  uint8_t mem = 0;  // the ModRM memory form
};

struct Profile {
  std::array<Costs, 256> by_opcode{};
  std::array<Costs, 8> group_f6{};  // F6 by the reg field: TEST NOT NEG MUL IMUL DIV IDIV
  std::array<Costs, 8> group_f7{};
  std::array<Costs, 8> group_ff{};           // INC DEC CALL CALLF JMP JMPF PUSH
  uint8_t branch_taken = 7;                  // added to a conditional branch or loop that is taken
  uint8_t shift_rotate_through_carry = 6;    // RCL/RCR on top of a plain rotate
  std::array<uint8_t, 256> rep_iteration{};  // per repetition of a REP string instruction
  uint8_t rep_start = 5;
};

constexpr Profile make_386dx() {
  Profile p;
  auto set = [&p](unsigned first, unsigned last, uint8_t reg, uint8_t mem) {
    for (unsigned op = first; op <= last; ++op) p.by_opcode[op] = {reg, mem};
  };
  // ADD OR ADC SBB AND SUB XOR CMP: r/m,r  r,r/m  AL,imm  AX,imm
  for (unsigned alu = 0; alu < 0x40; alu += 8) {
    set(alu + 0, alu + 1, 2, 7);
    set(alu + 2, alu + 3, 2, 6);
    set(alu + 4, alu + 5, 2, 2);
  }
  set(0x06, 0x06, 2, 2), set(0x0E, 0x0E, 2, 2), set(0x16, 0x16, 2, 2), set(0x1E, 0x1E, 2, 2);
  set(0x07, 0x07, 7, 7), set(0x17, 0x17, 7, 7), set(0x1F, 0x1F, 7, 7);
  set(0x40, 0x4F, 2, 2);    // INC/DEC r16
  set(0x50, 0x57, 2, 2);    // PUSH r16
  set(0x58, 0x5F, 4, 4);    // POP r16
  set(0x60, 0x60, 18, 18);  // PUSHA
  set(0x61, 0x61, 24, 24);  // POPA
  set(0x68, 0x68, 2, 2), set(0x6A, 0x6A, 2, 2);
  set(0x69, 0x69, 22, 25), set(0x6B, 0x6B, 14, 17);                     // IMUL r16, r/m16, imm
  set(0x70, 0x7F, 3, 3);                                                // Jcc short, not taken
  set(0x80, 0x83, 2, 7);                                                // ALU r/m, imm
  set(0x84, 0x85, 2, 5);                                                // TEST r/m, r
  set(0x86, 0x87, 3, 5);                                                // XCHG r/m, r
  set(0x88, 0x89, 2, 2);                                                // MOV r/m, r
  set(0x8A, 0x8B, 2, 4);                                                // MOV r, r/m
  set(0x8C, 0x8C, 2, 2);                                                // MOV r/m, sreg
  set(0x8D, 0x8D, 2, 2);                                                // LEA
  set(0x8E, 0x8E, 2, 5);                                                // MOV sreg, r/m
  set(0x8F, 0x8F, 5, 5);                                                // POP r/m16
  set(0x90, 0x97, 3, 3);                                                // NOP, XCHG AX, r16
  set(0x98, 0x98, 3, 3), set(0x99, 0x99, 2, 2);                         // CBW, CWD
  set(0x9A, 0x9A, 18, 18);                                              // CALL far
  set(0x9C, 0x9C, 4, 4), set(0x9D, 0x9D, 5, 5);                         // PUSHF, POPF
  set(0x9E, 0x9E, 3, 3), set(0x9F, 0x9F, 2, 2);                         // SAHF, LAHF
  set(0xA0, 0xA1, 4, 4), set(0xA2, 0xA3, 2, 2);                         // MOV acc <-> moffs
  set(0xA4, 0xA5, 7, 7), set(0xA6, 0xA7, 10, 10);                       // MOVS, CMPS
  set(0xA8, 0xA9, 2, 2);                                                // TEST acc, imm
  set(0xAA, 0xAB, 4, 4), set(0xAC, 0xAD, 5, 5), set(0xAE, 0xAF, 7, 7);  // STOS LODS SCAS
  set(0xB0, 0xBF, 2, 2);                                                // MOV r, imm
  set(0xC0, 0xC1, 3, 7);                                                // shift r/m, imm
  set(0xC2, 0xC3, 11, 11);                                              // RET near
  set(0xC4, 0xC5, 7, 7);                                                // LES, LDS
  set(0xC6, 0xC7, 2, 2);                                                // MOV r/m, imm
  set(0xCA, 0xCB, 19, 19);                                              // RET far
  set(0xCC, 0xCC, 33, 33), set(0xCD, 0xCD, 37, 37), set(0xCF, 0xCF, 22, 22);  // INT3 INT IRET
  set(0xD0, 0xD3, 3, 7);                                                      // shift r/m, 1 or CL
  set(0xD7, 0xD7, 5, 5);                                                      // XLAT
  set(0xE0, 0xE1, 11, 11), set(0xE2, 0xE2, 11, 11), set(0xE3, 0xE3, 5, 5);    // LOOPcc, JCXZ
  set(0xE4, 0xE5, 12, 12), set(0xE6, 0xE7, 10, 10);                           // IN, OUT imm8
  set(0xE8, 0xE8, 8, 8), set(0xE9, 0xE9, 8, 8), set(0xEA, 0xEA, 13, 13), set(0xEB, 0xEB, 8, 8);
  set(0xEC, 0xED, 13, 13), set(0xEE, 0xEF, 11, 11);  // IN, OUT DX
  set(0xF1, 0xF1, 2, 2);                             // native bridge trap
  set(0xF5, 0xF5, 2, 2), set(0xF8, 0xF9, 2, 2), set(0xFA, 0xFB, 3, 3), set(0xFC, 0xFD, 2, 2);
  set(0xFE, 0xFE, 2, 6);  // INC/DEC r/m8
  set(0x0F, 0x0F, 3, 3);  // Jcc near, not taken
  p.group_f6 = {{{2, 5}, {2, 5}, {2, 6}, {2, 6}, {12, 15}, {12, 15}, {14, 17}, {19, 22}}};
  p.group_f7 = {{{2, 5}, {2, 5}, {2, 6}, {2, 6}, {17, 20}, {17, 20}, {22, 25}, {27, 30}}};
  p.group_ff = {{{2, 6}, {2, 6}, {8, 11}, {23, 23}, {8, 11}, {18, 18}, {5, 5}, {5, 5}}};
  p.rep_iteration[0xA4] = p.rep_iteration[0xA5] = 4;
  p.rep_iteration[0xA6] = p.rep_iteration[0xA7] = 9;
  p.rep_iteration[0xAA] = p.rep_iteration[0xAB] = 5;
  p.rep_iteration[0xAC] = p.rep_iteration[0xAD] = 6;
  p.rep_iteration[0xAE] = p.rep_iteration[0xAF] = 8;
  return p;
}

inline constexpr Profile profile = make_386dx();

}  // namespace pc::cost

// Arithmetic results and the flags that matter, one table per instruction family.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace pc::test {
namespace {

// Runs one short machine-code sequence per table row on an emulated CPU and compares AX, BX, DX
// and the flags with worked-out values. The tests hand their tables to run_cases, which builds a
// new CpuRig for every row, so no register or memory state passes between rows. Divide errors have
// a loop of their own, because there the run must end in an exception instead of a result. This
// mask holds the six status flags; DF and IF lie outside it, so a change to them goes unnoticed.
constexpr uint16_t arith = CF | PF | AF | ZF | SF | OF;

// Rows are filled by position, so the field order is part of every table: five inputs, four
// results, then the optional mask. CX is an input only, and what a sequence leaves in it is not
// compared.
struct Case {
  const char* what;
  Bytes code;
  uint16_t ax, bx, cx, dx, flags_in;
  uint16_t out_ax, out_bx, out_dx, out_flags;
  // Bits outside this mask are ignored on both sides; 0 turns the flag comparison off for results
  // whose flags are undefined.
  uint16_t checked = arith;  // flags the instruction defines
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CpuRig rig;
    Regs& r = rig.cpu.regs;
    r.ax = c.ax, r.bx = c.bx, r.cx = c.cx, r.dx = c.dx;
    // Bit 1 of the x86 flags register reads as 1, so it is set whatever the row asks for.
    r.flags = uint16_t(c.flags_in | 0x0002);
    rig.run(c.code);
    // Whole words are compared even for byte instructions, which shows that the other half
    // survives: SUB BL,1 on 0100h must give 01FFh, with BH still 01h.
    EXPECT_EQ(r.ax, c.out_ax);
    EXPECT_EQ(r.bx, c.out_bx);
    EXPECT_EQ(r.dx, c.out_dx);
    EXPECT_EQ(r.flags & c.checked, c.out_flags & c.checked)
        << std::hex << "flags " << r.flags << " expected " << c.out_flags;
  }
}

// PF looks at the low byte only, so 8000h+8000h sets it from 00h. CMP 3,5 forms FEh, which has
// seven one bits, so PF stays clear, while the borrow out of the low four bits sets AF. Opcode 83
// widens FFh to FFFFh, hence 1+FFFFh wraps to 0 with a carry.
TEST(CpuArithmetic, AddSubtractCompare) {
  run_cases({
      {"add al,bl 7F+1 overflows", {0x00, 0xD8}, 0x7F, 1, 0, 0, 0, 0x80, 1, 0, SF | OF | AF},
      {"add al,bl FF+1 carries", {0x00, 0xD8}, 0xFF, 1, 0, 0, 0, 0x00, 1, 0, CF | ZF | AF | PF},
      {"add ax,bx 8000+8000",
       {0x01, 0xD8},
       0x8000,
       0x8000,
       0,
       0,
       0,
       0,
       0x8000,
       0,
       CF | OF | ZF | PF},
      {"adc al,bl takes the carry", {0x10, 0xD8}, 0xFF, 0, 0, 0, CF, 0x00, 0, 0, CF | ZF | AF | PF},
      {"sub al,bl 0-1 borrows", {0x28, 0xD8}, 0x00, 1, 0, 0, 0, 0xFF, 1, 0, CF | SF | AF | PF},
      {"sub al,bl 80-1 overflows", {0x28, 0xD8}, 0x80, 1, 0, 0, 0, 0x7F, 1, 0, OF | AF},
      {"sbb al,bl takes the borrow", {0x18, 0xD8}, 5, 5, 0, 0, CF, 0xFF, 5, 0, CF | SF | AF | PF},
      {"cmp al,bl keeps al", {0x38, 0xD8}, 3, 5, 0, 0, 0, 3, 5, 0, CF | SF | AF},
      {"add al,imm8", {0x04, 0x10}, 0xF0, 0, 0, 0, 0, 0x00, 0, 0, CF | ZF | PF},
      {"sub ax,imm16", {0x2D, 0x34, 0x12}, 0x1234, 0, 0, 0, 0, 0, 0, 0, ZF | PF},
      {"83 add ax,-1 sign-extends", {0x83, 0xC0, 0xFF}, 1, 0, 0, 0, 0, 0, 0, 0, CF | ZF | PF | AF},
      {"83 cmp ax,-1 equal", {0x83, 0xF8, 0xFF}, 0xFFFF, 0, 0, 0, 0, 0xFFFF, 0, 0, ZF | PF},
      {"80 sub bl,1", {0x80, 0xEB, 0x01}, 0, 0x0100, 0, 0, 0, 0, 0x01FF, 0, CF | SF | AF | PF},
      {"81 adc bx,imm16",
       {0x81, 0xD3, 0xFF, 0x7F},
       0,
       0,
       0,
       0,
       CF,
       0,
       0x8000,
       0,
       SF | OF | AF | PF},
      {"neg 0 clears CF", {0xF6, 0xD8}, 0, 0, 0, 0, CF, 0, 0, 0, ZF | PF},
      {"neg 1", {0xF6, 0xD8}, 1, 0, 0, 0, 0, 0xFF, 0, 0, CF | SF | AF | PF},
      {"neg 80h overflows", {0xF6, 0xD8}, 0x80, 0, 0, 0, 0, 0x80, 0, 0, CF | OF | SF},
      {"neg word", {0xF7, 0xD8}, 0x0001, 0, 0, 0, 0, 0xFFFF, 0, 0, CF | SF | AF | PF},
  });
}

// INC and DEC leave CF alone, so the expected flags repeat the incoming carry: DEC BL from 0
// starts with CF set and keeps it, and DEC AX from 8000h starts and ends with it clear.
TEST(CpuArithmetic, IncrementDecrementKeepCarry) {
  run_cases({
      {"inc ax FFFF", {0x40}, 0xFFFF, 0, 0, 0, CF, 0, 0, 0, CF | ZF | PF | AF},
      {"dec ax 8000", {0x48}, 0x8000, 0, 0, 0, 0, 0x7FFF, 0, 0, OF | AF | PF},
      {"inc al 7F", {0xFE, 0xC0}, 0x7F, 0, 0, 0, 0, 0x80, 0, 0, OF | SF | AF},
      {"dec bl 0", {0xFE, 0xCB}, 0, 0x1200, 0, 0, CF, 0, 0x12FF, 0, CF | SF | AF | PF},
      {"inc bx via FF", {0xFF, 0xC3}, 0, 0x00FF, 0, 0, 0, 0, 0x0100, 0, AF | PF},
  });
}

TEST(CpuArithmetic, Logic) {
  // AF is undefined after AND, OR, XOR and TEST. The NOT row keeps the full mask, since NOT
  // changes no flag at all.
  constexpr uint16_t no_af = arith & ~AF;
  run_cases({
      {"and clears CF and OF", {0x20, 0xD8}, 0xF0, 0x0F, 0, 0, CF | OF, 0, 0x0F, 0, ZF | PF, no_af},
      {"or", {0x08, 0xD8}, 0x80, 0x01, 0, 0, 0, 0x81, 0x01, 0, SF | PF, no_af},
      {"xor ax,ax", {0x31, 0xC0}, 0x1234, 0, 0, 0, CF, 0, 0, 0, ZF | PF, no_af},
      {"not leaves flags", {0xF7, 0xD0}, 0x1234, 0, 0, 0, CF | ZF, 0xEDCB, 0, 0, CF | ZF},
      {"test al,imm8", {0xA8, 0x80}, 0x81, 0, 0, 0, CF, 0x81, 0, 0, SF, no_af},
      {"test r/m16,r16", {0x85, 0xD8}, 0x00FF, 0xFF00, 0, 0, 0, 0x00FF, 0xFF00, 0, ZF | PF, no_af},
      {"test r/m8,imm8 (F6)", {0xF6, 0xC3, 0x01}, 0, 0x03, 0, 0, 0, 0, 0x03, 0, 0, no_af},
  });
}

// Divisions leave the flags undefined, so their mask is 0. In the byte forms AL takes the quotient
// and AH the remainder: 263 / 16 gives 0710h, and -7 / 2 gives FFFDh, which is -3 with remainder
// -1.
TEST(CpuArithmetic, MultiplyAndDivide) {
  // The only flags a multiply defines. MUL sets both when the upper half is not zero, IMUL when
  // the product does not fit the signed lower half: -64*2 = -128 still fits a byte, 64*-128 does
  // not.
  constexpr uint16_t co = CF | OF;
  run_cases({
      {"mul bl FF*FF", {0xF6, 0xE3}, 0xFF, 0xFF, 0, 0, 0, 0xFE01, 0xFF, 0, co, co},
      {"mul bl high half zero", {0xF6, 0xE3}, 0x0F, 0x10, 0, 0, co, 0x00F0, 0x10, 0, 0, co},
      {"imul bl -1*-1", {0xF6, 0xEB}, 0xFF, 0xFF, 0, 0, co, 0x0001, 0xFF, 0, 0, co},
      {"imul bl 64*-128", {0xF6, 0xEB}, 0x40, 0x80, 0, 0, 0, 0xE000, 0x80, 0, co, co},
      {"imul bl -64*2 fits", {0xF6, 0xEB}, 0xC0, 0x02, 0, 0, co, 0xFF80, 0x02, 0, 0, co},
      {"mul bx", {0xF7, 0xE3}, 0xFFFF, 0xFFFF, 0, 0, 0, 0x0001, 0xFFFF, 0xFFFE, co, co},
      {"imul bx -1*-32768", {0xF7, 0xEB}, 0xFFFF, 0x8000, 0, 0, 0, 0x8000, 0x8000, 0, co, co},
      {"imul ax,bx,-2", {0x6B, 0xC3, 0xFE}, 0, 0x0100, 0, 0, co, 0xFE00, 0x0100, 0, 0, co},
      {"imul ax,bx,256 overflows",
       {0x69, 0xC3, 0x00, 0x01},
       0,
       0x0100,
       0,
       0,
       0,
       0,
       0x0100,
       0,
       co,
       co},
      {"div bl", {0xF6, 0xF3}, 263, 0x10, 0, 0, 0, 0x0710, 0x10, 0, 0, 0},
      {"idiv bl truncates toward zero", {0xF6, 0xFB}, 0xFFF9, 2, 0, 0, 0, 0xFFFD, 2, 0, 0, 0},
      {"idiv bl quotient -128", {0xF6, 0xFB}, 0xFF00, 2, 0, 0, 0, 0x0080, 2, 0, 0, 0},
      {"div bx", {0xF7, 0xF3}, 0x0000, 3, 0, 0x0001, 0, 0x5555, 3, 0x0001, 0, 0},
      {"idiv bx", {0xF7, 0xFB}, 0xFFF9, 2, 0, 0xFFFF, 0, 0xFFFD, 2, 0xFFFF, 0, 0},
      {"cbw", {0x98}, 0x0080, 0, 0, 0, 0, 0xFF80, 0, 0, 0, 0},
      {"cwd", {0x99}, 0x8000, 0, 0, 0, 0, 0x8000, 0, 0xFFFF, 0, 0},
  });
}

// A quotient too large for its register is the same error as a zero divisor. Signed limits are
// lower: 128 does not fit AL, although -128 does and is a valid result in the table above. DX:AX =
// 0001:0000h divided by 1 gives 65536, too large for AX.
TEST(CpuArithmetic, DivideErrorsAreReported) {
  struct DivideCase {
    const char* what;
    Bytes code;
    uint16_t ax, bx, dx;
  };
  for (const DivideCase& c : std::vector<DivideCase>{
           {"div bl by zero", {0xF6, 0xF3}, 0x0100, 0, 0},
           {"div bl quotient 256", {0xF6, 0xF3}, 0x0100, 1, 0},
           {"idiv bl quotient 128", {0xF6, 0xFB}, 0x0080, 1, 0},
           {"idiv bx quotient 65536", {0xF7, 0xFB}, 0, 1, 1},
       }) {
    SCOPED_TRACE(c.what);
    CpuRig rig;
    rig.cpu.regs.ax = c.ax, rig.cpu.regs.bx = c.bx, rig.cpu.regs.dx = c.dx;
    EXPECT_THROW(rig.run(c.code), CpuError);
    // The exception leaves the run halfway, and the CPU must not still count as running
    // afterwards.
    EXPECT_FALSE(rig.cpu.running());
  }
}

// OF is defined only for a count of 1, so just those rows check it; rotates leave SF, ZF and PF
// alone, and their rows check only CF, with OF where defined. Counts are taken modulo 32, so 33
// shifts once, and a count of 0 must keep every flag, hence the full mask there. RCL on a word
// turns 17 bits, CF included, so 17 steps restore both AX and CF.
TEST(CpuArithmetic, ShiftsAndRotates) {
  // AF is left out because a shift by a nonzero count leaves it undefined.
  constexpr uint16_t szpc = SF | ZF | PF | CF;
  constexpr uint16_t co = CF | OF;
  run_cases({
      {"shl al,1 out of the top",
       {0xD0, 0xE0},
       0x80,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       CF | ZF | PF | OF,
       szpc | OF},
      {"shl al,1 into the sign", {0xD0, 0xE0}, 0x40, 0, 0, 0, 0, 0x80, 0, 0, SF | OF, szpc | OF},
      {"shr al,1", {0xD0, 0xE8}, 0x81, 0, 0, 0, 0, 0x40, 0, 0, CF | OF, szpc | OF},
      {"sar al,1", {0xD0, 0xF8}, 0x81, 0, 0, 0, 0, 0xC0, 0, 0, CF | SF | PF, szpc | OF},
      {"rol al,1", {0xD0, 0xC0}, 0x81, 0, 0, 0, 0, 0x03, 0, 0, CF | OF, co},
      {"ror al,1", {0xD0, 0xC8}, 0x01, 0, 0, 0, 0, 0x80, 0, 0, CF | OF, co},
      {"rcl al,1 through carry", {0xD0, 0xD0}, 0x80, 0, 0, 0, CF, 0x01, 0, 0, CF | OF, co},
      {"rcr al,1 through carry", {0xD0, 0xD8}, 0x01, 0, 0, 0, 0, 0x00, 0, 0, CF, co},
      {"shl ax,cl", {0xD3, 0xE0}, 0x1234, 0, 4, 0, 0, 0x2340, 0, 0, CF, szpc},
      {"count 0 changes nothing", {0xC0, 0xE0, 0x00}, 0x81, 0, 0, 0, CF | ZF, 0x81, 0, 0, CF | ZF},
      {"count masked to 5 bits", {0xC0, 0xE0, 33}, 0x01, 0, 0, 0, CF | ZF, 0x02, 0, 0, 0, szpc},
      {"shl al,cl beyond the width", {0xD2, 0xE0}, 0xFF, 0, 9, 0, CF, 0x00, 0, 0, ZF | PF, szpc},
      {"sar ax,15", {0xC1, 0xF8, 15}, 0x8000, 0, 0, 0, 0, 0xFFFF, 0, 0, SF | PF, szpc},
      {"rcl ax,cl by 17 is a full turn", {0xD3, 0xD0}, 0x1234, 0, 17, 0, CF, 0x1234, 0, 0, CF, CF},
      {"ror ax,cl by 8", {0xD3, 0xC8}, 0x1234, 0, 8, 0, 0, 0x3412, 0, 0, 0, CF},
  });
}

}  // namespace
}  // namespace pc::test

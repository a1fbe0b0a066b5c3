// ModRM decoding: the 24 memory addressing modes (eight base/index combinations, each with no,
// byte or word displacement, where mod 00 rm 110 is a plain 16-bit address) and the register
// form.
#include "pc/cpu/cost.h"
#include "pc/cpu/operands.h"

namespace pc {

Cpu::Operand Cpu::decode_modrm() {
  const uint8_t modrm = fetch8();
  Operand o;
  o.reg = (modrm >> 3) & 7;
  o.rm = modrm & 7;
  const unsigned mod = modrm >> 6;
  if (mod == 3) return o;

  o.is_memory = true;
  cycles_ = cost::profile.by_opcode[opcode_].mem;
  uint16_t offset = 0;
  bool on_stack = false;  // BP-based forms default to SS
  switch (o.rm) {
    case 0:
      offset = uint16_t(regs.bx + regs.si);
      break;
    case 1:
      offset = uint16_t(regs.bx + regs.di);
      break;
    case 2:
      offset = uint16_t(regs.bp + regs.si), on_stack = true;
      break;
    case 3:
      offset = uint16_t(regs.bp + regs.di), on_stack = true;
      break;
    case 4:
      offset = regs.si;
      break;
    case 5:
      offset = regs.di;
      break;
    case 6:
      if (mod == 0) {
        offset = fetch16();
      } else {
        offset = regs.bp, on_stack = true;
      }
      break;
    default:
      offset = regs.bx;
      break;
  }
  if (mod == 1) offset = uint16_t(offset + int8_t(fetch8()));
  if (mod == 2) offset = uint16_t(offset + fetch16());
  o.offset = offset;
  o.base = on_stack ? stack_base() : data_base();
  return o;
}

}  // namespace pc

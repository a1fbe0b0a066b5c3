// The opcode table: which handler executes each first byte (after the prefixes). Everything
// not listed is refused with a CpuError.
#include "pc/cpu/cpu.h"

namespace pc {

// Built once by a lambda called on the spot, so the finished table can be const. Neighbouring
// opcodes share a handler, which tells them apart by the opcode byte, as op_string does with its
// op argument.
const std::array<Cpu::Handler, 256> Cpu::opcode_table = [] {
  std::array<Handler, 256> t;
  // The array starts uninitialised, so this must come before any range is set: a byte no range
  // covers, such as 0x27, then still has a handler to call.
  t.fill(&Cpu::op_invalid);
  // Both ends are included, and a later call overwrites an earlier one, so the order of
  // overlapping ranges matters.
  const auto set = [&t](unsigned first, unsigned last, Handler h) {
    for (unsigned op = first; op <= last; ++op) t[op] = h;
  };
  // Six forms in each block of eight: 00-05, 08-0D, up to 38-3D. The last two of each block are
  // left alone.
  for (unsigned alu = 0x00; alu < 0x40; alu += 8) set(alu, alu + 5, &Cpu::op_alu_rm);
  // Gives 06-07, 0E-0F, 16-17 and 1E-1F. This claims 0F too, so the 0F entry has to be set after
  // this loop.
  for (unsigned seg = 0x06; seg < 0x20; seg += 8) set(seg, seg + 1, &Cpu::op_push_pop);
  set(0x0F, 0x0F, &Cpu::op_jcc_near);  // only 0F 80-8F; 0F is never POP CS here
  set(0x40, 0x4F, &Cpu::op_inc_dec_reg);
  set(0x50, 0x5F, &Cpu::op_push_pop);
  set(0x60, 0x61, &Cpu::op_pusha_popa);
  set(0x68, 0x68, &Cpu::op_push_pop);
  set(0x69, 0x69, &Cpu::op_imul_imm);
  set(0x6A, 0x6A, &Cpu::op_push_pop);
  set(0x6B, 0x6B, &Cpu::op_imul_imm);
  set(0x70, 0x7F, &Cpu::op_jcc_short);
  set(0x80, 0x83, &Cpu::op_alu_group);
  set(0x84, 0x85, &Cpu::op_test);
  set(0x86, 0x87, &Cpu::op_xchg);
  set(0x88, 0x8B, &Cpu::op_mov_rm);
  set(0x8C, 0x8C, &Cpu::op_mov_sreg);
  set(0x8D, 0x8D, &Cpu::op_lea);
  set(0x8E, 0x8E, &Cpu::op_mov_sreg);
  set(0x8F, 0x8F, &Cpu::op_push_pop);
  set(0x90, 0x97, &Cpu::op_xchg);
  set(0x98, 0x99, &Cpu::op_cbw_cwd);
  set(0x9A, 0x9A, &Cpu::op_call);
  set(0x9C, 0x9F, &Cpu::op_flags);
  set(0xA0, 0xA3, &Cpu::op_mov_moffs);
  set(0xA4, 0xA7, &Cpu::op_string);
  set(0xA8, 0xA9, &Cpu::op_test);
  set(0xAA, 0xAF, &Cpu::op_string);
  set(0xB0, 0xBF, &Cpu::op_mov_imm);
  set(0xC0, 0xC1, &Cpu::op_shift);
  set(0xC2, 0xC3, &Cpu::op_ret);
  set(0xC4, 0xC5, &Cpu::op_load_far);
  set(0xC6, 0xC7, &Cpu::op_mov_imm);
  set(0xCA, 0xCB, &Cpu::op_ret);
  set(0xCC, 0xCD, &Cpu::op_int);
  set(0xCF, 0xCF, &Cpu::op_iret);
  set(0xD0, 0xD3, &Cpu::op_shift);
  set(0xD7, 0xD7, &Cpu::op_xlat);
  set(0xE0, 0xE3, &Cpu::op_loop);
  set(0xE4, 0xE7, &Cpu::op_io);
  set(0xE8, 0xE8, &Cpu::op_call);
  set(0xE9, 0xEB, &Cpu::op_jmp);
  set(0xEC, 0xEF, &Cpu::op_io);
  set(0xF1, 0xF1, &Cpu::op_trap);
  set(0xF5, 0xF5, &Cpu::op_flags);
  set(0xF6, 0xF7, &Cpu::op_group_f6);
  set(0xF8, 0xFD, &Cpu::op_flags);
  set(0xFE, 0xFE, &Cpu::op_group_fe);
  set(0xFF, 0xFF, &Cpu::op_group_ff);
  return t;
}();

}  // namespace pc

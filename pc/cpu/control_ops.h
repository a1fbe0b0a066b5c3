#pragma once
// Control transfer: conditional and unconditional jumps, calls and returns, LOOP and JCXZ,
// software interrupts and IRET, the FF group, and the native bridge's trap.
#include "pc/cpu/alu.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/modrm.h"
#include "pc/cpu/operands.h"

namespace pc {

// Condition codes 0-F of Jcc: O NO B NB Z NZ BE A S NS P NP L GE LE G.
inline bool Cpu::condition(unsigned cc) const {
  const uint16_t f = regs.flags;
  const bool sf_ne_of = bool(f & SF) != bool(f & OF);
  bool c = false;
  switch (cc >> 1) {
    case 0:
      c = f & OF;
      break;
    case 1:
      c = f & CF;
      break;
    case 2:
      c = f & ZF;
      break;
    case 3:
      c = f & (CF | ZF);
      break;
    case 4:
      c = f & SF;
      break;
    case 5:
      c = f & PF;
      break;
    case 6:
      c = sf_ne_of;
      break;
    default:
      c = sf_ne_of || (f & ZF);
      break;
  }
  return (cc & 1) ? !c : c;
}

inline void Cpu::op_jcc_short(uint8_t op) {
  const int8_t disp = int8_t(fetch8());
  if (!condition(op & 0x0F)) return;
  regs.ip = uint16_t(regs.ip + disp);
  cycles_ += cost::profile.branch_taken;
}

inline void Cpu::op_jcc_near(uint8_t op) {
  const uint8_t second = fetch8();
  if ((second & 0xF0) != 0x80) op_invalid(op);
  const uint16_t disp = fetch16();
  if (!condition(second & 0x0F)) return;
  regs.ip = uint16_t(regs.ip + disp);
  cycles_ += cost::profile.branch_taken;
}

inline void Cpu::op_jmp(uint8_t op) {
  if (op == 0xEB) {
    const int8_t disp = int8_t(fetch8());
    regs.ip = uint16_t(regs.ip + disp);
  } else if (op == 0xE9) {
    const uint16_t disp = fetch16();
    regs.ip = uint16_t(regs.ip + disp);
  } else {
    const uint16_t ip = fetch16();
    regs.cs = fetch16();
    regs.ip = ip;
  }
}

inline void Cpu::op_call(uint8_t op) {
  if (op == 0xE8) {
    const uint16_t disp = fetch16();
    push(regs.ip);
    regs.ip = uint16_t(regs.ip + disp);
  } else {
    const uint16_t ip = fetch16();
    const uint16_t cs = fetch16();
    push(regs.cs);
    push(regs.ip);
    regs.cs = cs, regs.ip = ip;
  }
}

// C3 RET, C2 RET imm16, CB RETF, CA RETF imm16.
inline void Cpu::op_ret(uint8_t op) {
  const uint16_t release = (op & 1) ? 0 : fetch16();
  regs.ip = pop();
  if (op >= 0xCA) regs.cs = pop();
  regs.sp = uint16_t(regs.sp + release);
}

// E0 LOOPNZ, E1 LOOPZ, E2 LOOP, E3 JCXZ.
inline void Cpu::op_loop(uint8_t op) {
  const int8_t disp = int8_t(fetch8());
  bool taken;
  if (op == 0xE3) {
    taken = regs.cx == 0;
  } else {
    regs.cx = uint16_t(regs.cx - 1);
    taken = regs.cx != 0;
    if (op == 0xE1) taken = taken && (regs.flags & ZF);
    if (op == 0xE0) taken = taken && !(regs.flags & ZF);
  }
  if (!taken) return;
  regs.ip = uint16_t(regs.ip + disp);
  cycles_ += cost::profile.branch_taken;
}

inline void Cpu::enter_interrupt(uint8_t vector) {
  push(regs.flags);
  push(regs.cs);
  push(regs.ip);
  regs.flags &= uint16_t(~(IF | TF));
  regs.ip = read16(0, uint16_t(vector * 4));
  regs.cs = read16(0, uint16_t(vector * 4 + 2));
}

inline void Cpu::op_int(uint8_t op) {
  enter_interrupt(op == 0xCC ? 3 : fetch8());
}

inline void Cpu::op_iret(uint8_t) {
  regs.ip = pop();
  regs.cs = pop();
  regs.flags = alu::flags_from_stack(pop());
}

// FF: INC, DEC, CALL near, CALL far, JMP near, JMP far, PUSH on a word operand.
inline void Cpu::op_group_ff(uint8_t op) {
  const Operand o = decode_modrm();
  const auto& costs = cost::profile.group_ff[o.reg];
  cycles_ += o.is_memory ? costs.mem : costs.reg;
  const bool far = o.reg == 3 || o.reg == 5;
  if (o.reg == 7 || (far && !o.is_memory)) op_invalid(op);
  const uint16_t v = get<uint16_t>(o);
  switch (o.reg) {
    case 0:
    case 1: {
      const auto r =
          o.reg == 0 ? alu::inc<uint16_t>(regs.flags, v) : alu::dec<uint16_t>(regs.flags, v);
      set<uint16_t>(o, r.value);
      regs.flags = r.flags;
      return;
    }
    case 2:
      push(regs.ip), regs.ip = v;
      return;
    case 4:
      regs.ip = v;
      return;
    case 6:
      push(v);
      return;
    default: {
      const uint16_t seg = read16(o.base, uint16_t(o.offset + 2));
      if (o.reg == 3) push(regs.cs), push(regs.ip);
      regs.cs = seg, regs.ip = v;
      return;
    }
  }
}

// F1, the function number, then the stub's own RETF or IRET, which runs as a normal
// instruction. Function 0 ends the current run(). The native's nested runs reuse the decoder
// state; the trap keeps its own cost across them.
inline void Cpu::op_trap(uint8_t) {
  const uint16_t number = fetch16();
  if (number == 0) {
    attention_.set(Attention::stop);
    return;
  }
  if (number >= natives_.size()) fail("trap to an unknown native function");
  const uint32_t cycles = cycles_;
  natives_[number]();
  cycles_ = cycles;
}

}  // namespace pc

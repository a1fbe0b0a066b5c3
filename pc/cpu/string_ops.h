#pragma once
// The string instructions MOVS, CMPS, STOS, LODS, SCAS (byte and word) with the direction flag
// and the REP/REPE/REPNE prefixes. A repeated instruction stops between repetitions when an
// event falls due and resumes from its first prefix after the boundary, as the hardware lets an
// interrupt in.
#include "pc/cpu/alu.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/operands.h"

namespace pc {

namespace {
bool is_compare(uint8_t op) {
  return op == 0xA6 || op == 0xA7 || op == 0xAE || op == 0xAF;
}
}  // namespace

// One repetition; returns ZF afterwards, which ends a REPE/REPNE of CMPS or SCAS.
inline bool Cpu::string_iteration(uint8_t op) {
  const uint32_t source = data_base();
  const uint32_t dest = uint32_t(regs.es) << 4;
  const auto run = [&]<class T>(T) __attribute__((always_inline)) {
    const uint16_t delta = (regs.flags & DF) ? uint16_t(-int(sizeof(T))) : uint16_t(sizeof(T));
    const auto load = [&](uint32_t base, uint16_t off) -> T {
      if constexpr (sizeof(T) == 1) {
        return read8(base + off);
      } else {
        return read16(base, off);
      }
    };
    const auto store = [&](uint32_t base, uint16_t off, T v) {
      if constexpr (sizeof(T) == 1) {
        write8(base + off, v);
      } else {
        write16(base, off, v);
      }
    };
    switch (op & 0xFE) {
      case 0xA4:  // MOVS
        store(dest, regs.di, load(source, regs.si));
        regs.si = uint16_t(regs.si + delta), regs.di = uint16_t(regs.di + delta);
        break;
      case 0xA6:  // CMPS: [SI] - [DI]
        regs.flags = alu::sub<T>(regs.flags, load(source, regs.si), load(dest, regs.di), 0).flags;
        regs.si = uint16_t(regs.si + delta), regs.di = uint16_t(regs.di + delta);
        break;
      case 0xAA:  // STOS
        store(dest, regs.di, reg<T>(0));
        regs.di = uint16_t(regs.di + delta);
        break;
      case 0xAC:  // LODS
        reg<T>(0) = load(source, regs.si);
        regs.si = uint16_t(regs.si + delta);
        break;
      default:  // SCAS: accumulator - [DI]
        regs.flags = alu::sub<T>(regs.flags, reg<T>(0), load(dest, regs.di), 0).flags;
        regs.di = uint16_t(regs.di + delta);
        break;
    }
  };
  if (op & 1) {
    run(uint16_t{});
  } else {
    run(uint8_t{});
  }
  return (regs.flags & ZF) != 0;
}

inline void Cpu::op_string(uint8_t op) {
  if (repeat_ == Repeat::none) {
    string_iteration(op);
    return;
  }
  cycles_ = cost::profile.rep_start;
  const Nanos per_repetition = cost::profile.rep_iteration[op] * cost::ns_per_cycle;
  const bool compares = is_compare(op);
  while (regs.cx != 0) {
    const bool zero = string_iteration(op);
    regs.cx = uint16_t(regs.cx - 1);
    clock_.advance(per_repetition);
    if (compares && zero != (repeat_ == Repeat::while_equal)) break;
    if (regs.cx != 0 && (attention_.has(Attention::poll) || clock_.event_due())) {
      regs.ip = start_ip_;
      break;
    }
  }
}

}  // namespace pc

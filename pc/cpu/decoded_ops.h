#pragma once
// The handlers of cached instructions: the forms the show's loops run most, each with its
// operands resolved when it was decoded. Each does what the generic path does for the same
// bytes, charges the same cycles and counts one instruction.
#include <cstddef>
#include <utility>

#include "pc/cpu/alu.h"
#include "pc/cpu/control_ops.h"
#include "pc/cpu/cost.h"
#include "pc/cpu/operands.h"

namespace pc {

struct Cpu::Fast {
  // Where an operand is: a register, memory at a plain 16-bit address, or memory at registers
  // plus a displacement.
  enum Mode : unsigned { in_register, at_address, at_registers };

  // Registers by their byte offset in Regs, as the decoder resolved them.
  template <class T>
  [[gnu::always_inline]] static T& at(Cpu& c, uint8_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&c.regs) + offset);
  }

  // A memory operand: the segment base and the offset of the decoded addressing form.
  struct Ea {
    uint32_t base;
    uint16_t offset;
  };
  template <unsigned M>
  [[gnu::always_inline]] static Ea ea(Cpu& c, const Decoded& d) {
    const uint32_t base = uint32_t(at<uint16_t>(c, d.seg)) << 4;
    if constexpr (M == at_address) {
      return {base, d.disp};
    } else {
      return {base, uint16_t(d.disp + *c.ea_first_[d.rm] + *c.ea_second_[d.rm])};
    }
  }
  template <class T>
  [[gnu::always_inline]] static T load(Cpu& c, Ea a) {
    if constexpr (sizeof(T) == 1) {
      return c.read8(a.base + a.offset);
    } else {
      return c.read16(a.base, a.offset);
    }
  }
  template <class T>
  [[gnu::always_inline]] static void store(Cpu& c, Ea a, T v) {
    if constexpr (sizeof(T) == 1) {
      c.write8(a.base + a.offset, v);
    } else {
      c.write16(a.base, a.offset, v);
    }
  }
  // The r/m operand, read and written.
  template <class T, unsigned M>
  [[gnu::always_inline]] static T get(Cpu& c, const Decoded& d) {
    if constexpr (M == in_register) {
      return at<T>(c, d.rm);
    } else {
      return load<T>(c, ea<M>(c, d));
    }
  }
  template <class T, unsigned M>
  [[gnu::always_inline]] static void set(Cpu& c, const Decoded& d, T v) {
    if constexpr (M == in_register) {
      at<T>(c, d.rm) = v;
    } else {
      store<T>(c, ea<M>(c, d), v);
    }
  }

  // Every handler: IP past the instruction, the body, then the clock charge as the generic path
  // makes it. The body returns the cycles on top of the entry's own. Then, where the run loop
  // would find nothing to do at the boundary, straight-line code goes on to the next entry of
  // the page without the loop's lookup: a tail call, at most one page of entries deep.
  template <unsigned (*Body)(Cpu&, const Decoded&)>
  static void op(Cpu& c, const Decoded& d) {
    c.regs.ip = uint16_t(c.regs.ip + d.length);
    const unsigned extra = Body(c, d);
    c.clock_.advance(Nanos(d.cycles + extra) * cost::ns_per_cycle);
    ++c.executed_;
    if (d.chains && !c.attention_.any() && !c.clock_.event_due() &&
        c.regs.ip <= 0x10000 - max_cached_length) {
      const Decoded& next = (&d)[d.length];
      if (next.run) return next.run(c, next);
    }
  }

  // 00-3B: the eight ALU operations between a register and a register or memory operand.
  template <unsigned AluOp, class T, bool ToReg, unsigned M>
  static unsigned alu_rm(Cpu& c, const Decoded& d) {
    constexpr bool store_result = AluOp != 7;
    T& r = at<T>(c, d.reg);
    if constexpr (M != in_register) {
      const Ea a = ea<M>(c, d);
      const T m = load<T>(c, a);
      const auto res = ToReg ? alu::operate<T>(AluOp, c.regs.flags, r, m)
                             : alu::operate<T>(AluOp, c.regs.flags, m, r);
      c.regs.flags = res.flags;
      if constexpr (store_result) {
        if constexpr (ToReg) {
          r = res.value;
        } else {
          store<T>(c, a, res.value);
        }
      }
    } else {
      T& m = at<T>(c, d.rm);
      const auto res = ToReg ? alu::operate<T>(AluOp, c.regs.flags, r, m)
                             : alu::operate<T>(AluOp, c.regs.flags, m, r);
      c.regs.flags = res.flags;
      if constexpr (store_result) (ToReg ? r : m) = res.value;
    }
    return 0;
  }

  // 04/05 and the like: the accumulator with an immediate; 80-83: an operand with one.
  template <unsigned AluOp, class T, unsigned M>
  static unsigned alu_imm(Cpu& c, const Decoded& d) {
    constexpr bool store_result = AluOp != 7;
    if constexpr (M != in_register) {
      const Ea a = ea<M>(c, d);
      const auto res = alu::operate<T>(AluOp, c.regs.flags, load<T>(c, a), T(d.imm));
      c.regs.flags = res.flags;
      if constexpr (store_result) store<T>(c, a, res.value);
    } else {
      T& m = at<T>(c, d.rm);
      const auto res = alu::operate<T>(AluOp, c.regs.flags, m, T(d.imm));
      c.regs.flags = res.flags;
      if constexpr (store_result) m = res.value;
    }
    return 0;
  }

  // 88-8B.
  template <class T, bool ToReg, unsigned M>
  static unsigned mov_rm(Cpu& c, const Decoded& d) {
    if constexpr (ToReg) {
      at<T>(c, d.reg) = get<T, M>(c, d);
    } else {
      set<T, M>(c, d, at<T>(c, d.reg));
    }
    return 0;
  }

  // B0-BF, C6, C7.
  template <class T, unsigned M>
  static unsigned mov_imm(Cpu& c, const Decoded& d) {
    set<T, M>(c, d, T(d.imm));
    return 0;
  }

  // A0-A3.
  template <class T, bool ToAcc>
  static unsigned mov_moffs(Cpu& c, const Decoded& d) {
    const Ea a = ea<at_address>(c, d);
    if constexpr (ToAcc) {
      c.reg<T>(0) = load<T>(c, a);
    } else {
      store<T>(c, a, c.reg<T>(0));
    }
    return 0;
  }

  // 8E with ES, SS or DS (`reg` is the segment register's offset); loading SS holds off
  // interrupts for one instruction.
  template <unsigned M>
  static unsigned mov_to_sreg(Cpu& c, const Decoded& d) {
    at<uint16_t>(c, d.reg) = get<uint16_t, M>(c, d);
    if (d.reg == offsetof(Regs, ss)) c.attention_.set(Attention::interrupt_shadow);
    return 0;
  }
  // 8C.
  template <unsigned M>
  static unsigned mov_from_sreg(Cpu& c, const Decoded& d) {
    set<uint16_t, M>(c, d, at<uint16_t>(c, d.reg));
    return 0;
  }

  // C4 LES, C5 LDS.
  template <bool ToEs, unsigned M>
  static unsigned load_far(Cpu& c, const Decoded& d) {
    const Ea a = ea<M>(c, d);
    const uint16_t off = c.read16(a.base, a.offset);
    const uint16_t seg = c.read16(a.base, uint16_t(a.offset + 2));
    at<uint16_t>(c, d.reg) = off;
    (ToEs ? c.regs.es : c.regs.ds) = seg;
    return 0;
  }

  // 40-4F; FE and FF with INC or DEC.
  template <class T, bool Dec, unsigned M>
  static unsigned inc_dec(Cpu& c, const Decoded& d) {
    const auto apply = [&c](T v) {
      const auto r = Dec ? alu::dec<T>(c.regs.flags, v) : alu::inc<T>(c.regs.flags, v);
      c.regs.flags = r.flags;
      return r.value;
    };
    if constexpr (M != in_register) {
      const Ea a = ea<M>(c, d);
      store<T>(c, a, apply(load<T>(c, a)));
    } else {
      T& r = at<T>(c, d.rm);
      r = apply(r);
    }
    return 0;
  }

  // F6/F7 with MUL or IMUL.
  template <class T, bool Signed, unsigned M>
  static unsigned multiply(Cpu& c, const Decoded& d) {
    const T v = get<T, M>(c, d);
    const auto p = alu::multiply<T>(c.regs.flags, c.reg<T>(0), v, Signed);
    c.regs.flags = p.flags;
    if constexpr (sizeof(T) == 1) {
      c.regs.ax = uint16_t(p.value);
    } else {
      c.regs.ax = uint16_t(p.value), c.regs.dx = uint16_t(p.value >> 16);
    }
    return 0;
  }

  // 50-57, 58-5F.
  static unsigned push_reg(Cpu& c, const Decoded& d) {
    c.push(at<uint16_t>(c, d.rm));
    return 0;
  }
  static unsigned pop_reg(Cpu& c, const Decoded& d) {
    const uint16_t v = c.pop();
    at<uint16_t>(c, d.rm) = v;
    return 0;
  }

  // 70-7F, one instance per condition so that each tests its own flags; EB and E9; E2 LOOP.
  template <unsigned Cc>
  static unsigned jcc(Cpu& c, const Decoded& d) {
    if (!c.condition(Cc)) return 0;
    c.regs.ip = uint16_t(c.regs.ip + d.disp);
    return cost::profile.branch_taken;
  }
  static unsigned jmp(Cpu& c, const Decoded& d) {
    c.regs.ip = uint16_t(c.regs.ip + d.disp);
    return 0;
  }
  static unsigned loop(Cpu& c, const Decoded& d) {
    c.regs.cx = uint16_t(c.regs.cx - 1);
    if (c.regs.cx == 0) return 0;
    c.regs.ip = uint16_t(c.regs.ip + d.disp);
    return cost::profile.branch_taken;
  }

  // C2, C3, CA, CB.
  template <bool Far>
  static unsigned ret(Cpu& c, const Decoded& d) {
    c.regs.ip = c.pop();
    if constexpr (Far) c.regs.cs = c.pop();
    c.regs.sp = uint16_t(c.regs.sp + d.imm);
    return 0;
  }

  // A4/A5 MOVS, AA/AB STOS, AC/AD LODS without a repeat prefix; the source segment may be
  // overridden.
  template <class T>
  static uint16_t string_step(const Cpu& c) {
    return (c.regs.flags & DF) ? uint16_t(-int(sizeof(T))) : uint16_t(sizeof(T));
  }
  template <class T>
  static unsigned movs(Cpu& c, const Decoded& d) {
    const T v = load<T>(c, {uint32_t(at<uint16_t>(c, d.seg)) << 4, c.regs.si});
    store<T>(c, {uint32_t(c.regs.es) << 4, c.regs.di}, v);
    const uint16_t delta = string_step<T>(c);
    c.regs.si = uint16_t(c.regs.si + delta), c.regs.di = uint16_t(c.regs.di + delta);
    return 0;
  }
  template <class T>
  static unsigned stos(Cpu& c, const Decoded&) {
    store<T>(c, {uint32_t(c.regs.es) << 4, c.regs.di}, c.reg<T>(0));
    c.regs.di = uint16_t(c.regs.di + string_step<T>(c));
    return 0;
  }
  template <class T>
  static unsigned lods(Cpu& c, const Decoded& d) {
    c.reg<T>(0) = load<T>(c, {uint32_t(at<uint16_t>(c, d.seg)) << 4, c.regs.si});
    c.regs.si = uint16_t(c.regs.si + string_step<T>(c));
    return 0;
  }

  // The handlers of the eight ALU operations, in encoding order, for one operand form.
  using Table = std::array<Handler, 8>;
  template <class T, bool ToReg, unsigned M, unsigned... AluOp>
  static constexpr Table alu_rm_table(std::integer_sequence<unsigned, AluOp...>) {
    return {&op<&alu_rm<AluOp, T, ToReg, M>>...};
  }
  template <class T, unsigned M, unsigned... AluOp>
  static constexpr Table alu_imm_table(std::integer_sequence<unsigned, AluOp...>) {
    return {&op<&alu_imm<AluOp, T, M>>...};
  }
  using AluOps = std::make_integer_sequence<unsigned, 8>;
  template <unsigned... Cc>
  static constexpr std::array<Handler, 16> jcc_table(std::integer_sequence<unsigned, Cc...>) {
    return {&op<&jcc<Cc>>...};
  }
};

}  // namespace pc

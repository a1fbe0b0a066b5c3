#pragma once
// Arithmetic and its flags, for byte and word operands. Each function takes the current FLAGS
// and returns the result with the new FLAGS, leaving the flags it does not define as the 80286
// leaves them (see docs/decisions.md, CPU).
#include <array>
#include <cstdint>
#include <type_traits>

#include "pc/cpu/cpu.h"
#include "pc/cpu/isa.h"

namespace pc::alu {

using isa::arith_flags;

// FLAGS as POPF and IRET load them: in real mode on the 80286 bits 12-15 stay 0, bit 1 stays 1.
constexpr uint16_t flags_from_stack(uint16_t v) {
  return uint16_t((v & 0x0FD5) | 0x0002);
}

template <class T>
constexpr uint32_t sign_bit = 1u << (sizeof(T) * 8 - 1);
template <class T>
constexpr unsigned width = sizeof(T) * 8;

inline constexpr std::array<uint8_t, 256> parity_table = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned bits = 0;
    for (unsigned b = v; b; b >>= 1) bits += b & 1;
    t[v] = (bits % 2 == 0) ? PF : 0;
  }
  return t;
}();

// SF, ZF and PF of a result (PF looks at the low byte only).
// Written as shifts into place rather than selects: the flags are on every ALU instruction's
// critical path.
template <class T>
constexpr uint16_t szp(T r) {
  return uint16_t(unsigned(r == 0) << 6 | ((unsigned(r) >> (width<T> - 8)) & SF) |
                  parity_table[uint8_t(r)]);
}

// OF from the sign bit of `sign_mix` (the operands' and result's signs combined).
template <class T>
constexpr uint32_t overflow_flag(uint32_t sign_mix) {
  constexpr unsigned of_bit = 11;
  return ((sign_mix >> (width<T> - 1)) & 1) << of_bit;
}

template <class T>
struct Result {
  T value;
  uint16_t flags;
};

template <class T>
constexpr Result<T> add(uint16_t flags, T a, T b, unsigned carry_in) {
  const uint32_t wide = uint32_t(a) + b + carry_in;
  const T r = T(wide);
  const uint32_t f = szp(r) | ((wide >> width<T>)&CF) | ((a ^ b ^ wide) & AF) |
                     overflow_flag<T>((a ^ wide) & (b ^ wide));
  return {r, uint16_t((flags & ~arith_flags) | f)};
}

template <class T>
constexpr Result<T> sub(uint16_t flags, T a, T b, unsigned borrow_in) {
  const uint32_t wide = uint32_t(a) - b - borrow_in;
  const T r = T(wide);
  const uint32_t f = szp(r) | ((wide >> width<T>)&CF) | ((a ^ b ^ wide) & AF) |
                     overflow_flag<T>((a ^ b) & (a ^ wide));
  return {r, uint16_t((flags & ~arith_flags) | f)};
}

// AND, OR, XOR, TEST: CF and OF cleared; AF (undefined) cleared.
template <class T>
constexpr Result<T> logic(uint16_t flags, T r) {
  return {r, uint16_t((flags & ~arith_flags) | szp(r))};
}

// The eight ALU operations of the 00-3F block and of the 80-83 group, in encoding order:
// ADD OR ADC SBB AND SUB XOR CMP. The caller does not store the result of CMP (7).
template <class T>
[[gnu::always_inline]] constexpr Result<T> operate(unsigned op, uint16_t flags, T a, T b) {
  switch (op & 7) {
    case 0:
      return add<T>(flags, a, b, 0);
    case 1:
      return logic<T>(flags, T(a | b));
    case 2:
      return add<T>(flags, a, b, flags & CF);
    case 3:
      return sub<T>(flags, a, b, flags & CF);
    case 4:
      return logic<T>(flags, T(a & b));
    case 5:
      return sub<T>(flags, a, b, 0);
    case 6:
      return logic<T>(flags, T(a ^ b));
    default:
      return sub<T>(flags, a, b, 0);
  }
}

// INC and DEC keep CF.
template <class T>
constexpr Result<T> inc(uint16_t flags, T a) {
  const Result<T> r = add<T>(flags, a, 1, 0);
  return {r.value, uint16_t((r.flags & ~CF) | (flags & CF))};
}
template <class T>
constexpr Result<T> dec(uint16_t flags, T a) {
  const Result<T> r = sub<T>(flags, a, 1, 0);
  return {r.value, uint16_t((r.flags & ~CF) | (flags & CF))};
}

// Shifts and rotates (group C0/C1/D0-D3, reg field 0-7: ROL ROR RCL RCR SHL SHR SAL SAR).
// `count` is already masked to five bits; a count of 0 changes nothing.
template <class T>
Result<T> shift(unsigned op, uint16_t flags, T v, unsigned count);

// MUL and IMUL of two bytes or two words to the full product (a word or a doubleword).
// CF = OF = the upper half is significant; SF, ZF, PF from the lower half, AF cleared.
struct Product {
  uint32_t value;
  uint16_t flags;
};
template <class T>
inline Product multiply(uint16_t flags, T a, T b, bool is_signed) {
  using S = std::make_signed_t<T>;
  constexpr uint32_t product_mask = width<T> == 8 ? 0xFFFFu : 0xFFFFFFFFu;
  uint32_t value;
  bool significant;
  if (is_signed) {
    const int32_t p = int32_t(S(a)) * int32_t(S(b));
    value = uint32_t(p) & product_mask;
    significant = p != int32_t(S(T(p)));
  } else {
    value = uint32_t(a) * b;
    significant = (value >> width<T>) != 0;
  }
  const uint16_t f = szp(T(value)) | (significant ? CF | OF : 0);
  return {value, uint16_t((flags & ~arith_flags) | f)};
}

// DIV and IDIV of a word (byte divisor) or a doubleword (word divisor). `ok` is false on a
// divide error: a zero divisor or a quotient that does not fit. Flags are not changed.
struct Quotient {
  bool ok;
  uint16_t quotient, remainder;
};
template <class T>
Quotient divide(uint32_t dividend, T divisor, bool is_signed);

}  // namespace pc::alu

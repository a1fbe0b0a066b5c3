// Shifts and rotates, multiplication and division, for byte and word operands.
#include "pc/cpu/alu.h"

#include <limits>

namespace pc {
namespace alu {

// Shifts and rotates work in 32 bits, cut the result to the operand's width and take CF and OF
// from the bits moved. Rotates return from their own cases with the other flags kept, while shifts
// share a final return that also sets SF, ZF and PF. Division reports a zero divisor or an
// oversized quotient through its ok field.
template <class T>
Result<T> shift(unsigned op, uint16_t flags, T v, unsigned count) {
  if (count == 0) return {v, flags};
  constexpr unsigned w = width<T>;
  constexpr uint32_t mask = (1u << w) - 1;
  const uint32_t x = v;
  const auto top = [](uint32_t r) { return (r >> (w - 1)) & 1; };
  uint32_t r = 0;
  uint32_t cf = 0;
  uint32_t of = 0;
  switch (op & 7) {
    case 0: {  // ROL
      // A multiple of the width leaves the value alone but still sets CF and OF: byte 81h by 8
      // stays 81h with CF 1.
      const unsigned c = count % w;
      r = ((x << c) | (x >> (w - c))) & mask;
      cf = r & 1;
      of = top(r) ^ cf;
      return {T(r), uint16_t((flags & ~(CF | OF)) | cf | (of ? OF : 0))};
    }
    case 1: {  // ROR
      const unsigned c = count % w;
      r = ((x >> c) | (x << (w - c))) & mask;
      cf = top(r);
      of = top(r) ^ ((r >> (w - 2)) & 1);
      return {T(r), uint16_t((flags & ~(CF | OF)) | cf | (of ? OF : 0))};
    }
    case 2: {  // RCL: a rotate through w + 1 bits
      r = x, cf = flags & CF;
      // A byte is back at its start after 9 steps, so a count of 10 makes one step.
      for (unsigned i = count % (w + 1); i > 0; --i) {
        const uint32_t out = top(r);
        r = ((r << 1) | cf) & mask;
        cf = out;
      }
      of = top(r) ^ cf;
      return {T(r), uint16_t((flags & ~(CF | OF)) | cf | (of ? OF : 0))};
    }
    case 3: {  // RCR
      r = x, cf = flags & CF;
      for (unsigned i = count % (w + 1); i > 0; --i) {
        const uint32_t out = r & 1;
        r = (r >> 1) | (cf << (w - 1));
        cf = out;
      }
      of = top(r) ^ ((r >> (w - 2)) & 1);
      return {T(r), uint16_t((flags & ~(CF | OF)) | cf | (of ? OF : 0))};
    }
    case 4:
    case 6:  // SHL (SAL)
      r = (x << count) & mask;
      // Past the width, w - count would wrap around; the last bit out is then 0.
      cf = count <= w ? (x >> (w - count)) & 1 : 0;
      of = top(r) ^ cf;
      break;
    case 5:  // SHR
      r = x >> count;
      cf = (x >> (count - 1)) & 1;
      of = count == 1 ? top(x) : 0;
      break;
    default: {  // SAR
      // Sign extension lets counts beyond the width fill with the sign: byte 80h by 9 gives FFh
      // with CF 1.
      const int32_t sx = int32_t(std::make_signed_t<T>(v));
      r = uint32_t(sx >> count) & mask;
      cf = uint32_t(sx >> (count - 1)) & 1;
      break;
    }
  }
  return {T(r), uint16_t((flags & ~arith_flags) | szp(T(r)) | cf | (of ? OF : 0))};
}

template <class T>
Quotient divide(uint32_t dividend, T divisor, bool is_signed) {
  using S = std::make_signed_t<T>;
  if (divisor == 0) return {false, 0, 0};
  if (!is_signed) {
    const uint32_t q = dividend / divisor;
    if (q > T(~T(0))) return {false, 0, 0};
    return {true, uint16_t(q), uint16_t(dividend % divisor)};
  }
  // A byte division divides AX, a word division DX:AX; 64 bits leave no overflow on the host.
  const int64_t n = width<T> == 8 ? int64_t(int16_t(dividend)) : int64_t(int32_t(dividend));
  const int64_t d = S(divisor);
  const int64_t q = n / d;
  if (q < std::numeric_limits<S>::min() || q > std::numeric_limits<S>::max()) return {false, 0, 0};
  // Division truncates toward zero and the remainder takes the dividend's sign: -7 by 2 gives -3
  // and -1. The inner cast keeps a byte's -3 as 00FDh.
  return {true, uint16_t(T(q)), uint16_t(T(n % d))};
}

// The header only declares these templates, so each operand width needs its instantiation here to
// link.
template Result<uint8_t> shift(unsigned, uint16_t, uint8_t, unsigned);
template Result<uint16_t> shift(unsigned, uint16_t, uint16_t, unsigned);
template Quotient divide(uint32_t, uint8_t, bool);
template Quotient divide(uint32_t, uint16_t, bool);

}  // namespace alu

}  // namespace pc

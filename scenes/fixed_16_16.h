#pragma once
// A 16.16 fixed-point position held as two 16-bit words, as the scaling loops keep it.
#include <cstdint>

struct Fixed16_16 {
  uint16_t whole = 0;
  uint16_t frac = 0;

  // Adds the fractions, carries into the whole part when they wrap, then adds the step's whole.
  void add(uint32_t step) {
    const uint16_t sum = uint16_t(frac + uint16_t(step));
    if (sum < frac) ++whole;
    frac = sum;
    whole = uint16_t(whole + uint16_t(step >> 16));
  }
};

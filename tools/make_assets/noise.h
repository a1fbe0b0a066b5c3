#pragma once
// Deterministic randomness for the painters and the sample synthesis: the same bytes every run.
#include <cstdint>

namespace assets {

// A 32-bit linear congruential generator with its own fixed seed.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  double unit() { return double(next() & 0xFFFFFF) / double(0x1000000); }  // 0..1
  double signed_unit() { return unit() * 2.0 - 1.0; }                      // -1..1

 private:
  uint32_t state_;
};

// Smooth value noise in 0..1 on a lattice of period `period` cells in x (so it tiles across).
double value_noise(double x, double y, uint32_t seed, int period = 1 << 20);
// Fractal sum of `octaves` noise layers, each twice as fine and half as strong; 0..1.
double fractal_noise(double x, double y, int octaves, uint32_t seed, int period = 1 << 20);
// Fractal noise folded about its middle: 1 along sharp ridges, 0 in the valleys between.
double ridged_noise(double x, double y, int octaves, uint32_t seed);

}  // namespace assets

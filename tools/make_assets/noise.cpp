/*
 * Hashes lattice points to values in 0..1, blends the four around a point, and sums such layers
 * into fractal and ridged noise. No state is kept, so the result depends on the arguments alone.
 */
#include "tools/make_assets/noise.h"

#include <cmath>

namespace assets {

namespace {

double lattice(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return double(h & 0xFFFF) / 65535.0;
}

double smooth(double t) {
  return t * t * (3 - 2 * t);
}

int wrap(int v, int period) {
  // The remainder takes the sign of v: -1 % 8 is -1, and adding 8 brings it to 7.
  return ((v % period) + period) % period;
}

}  // namespace

double value_noise(double x, double y, uint32_t seed, int period) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = smooth(x - x0), fy = smooth(y - y0);
  const int xa = wrap(x0, period), xb = wrap(x0 + 1, period);
  const double top = lattice(xa, y0, seed) * (1 - fx) + lattice(xb, y0, seed) * fx;
  const double bottom = lattice(xa, y0 + 1, seed) * (1 - fx) + lattice(xb, y0 + 1, seed) * fx;
  return top * (1 - fy) + bottom * fy;
}

double fractal_noise(double x, double y, int octaves, uint32_t seed, int period) {
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += value_noise(x, y, seed + uint32_t(o), period) * weight;
    total += weight;
    // The period doubles along with x, so every octave repeats over the same width.
    x *= 2, y *= 2, period *= 2, weight *= 0.5;
  }
  return sum / total;
}

double ridged_noise(double x, double y, int octaves, uint32_t seed) {
  // A sum of 0.5 gives 1; sums of 0 and 1 both give 0.
  return 1 - std::abs(fractal_noise(x, y, octaves, seed) - 0.5) * 2;
}

}  // namespace assets

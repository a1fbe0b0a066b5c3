/*
 * Fills palette ramps: gradient finds the two stops around each entry, mix blends them channel by
 * channel, and component rounds and clamps to a byte.
 */
#include "tools/make_assets/picture.h"

#include <algorithm>
#include <cmath>

namespace assets {

uint8_t component(double f) {
  const double v = std::lround(f * 255.0);
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

Rgb mix(Rgb a, Rgb b, double t) {
  auto one = [t](uint8_t x, uint8_t y) { return component((x + (y - x) * t) / 255.0); };
  return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

void gradient(Picture& p, Ramp ramp, const std::vector<Rgb>& stops) {
  const int n = ramp.last - ramp.first;
  for (int i = 0; i <= n; ++i) {
    const double pos = n == 0 ? 0 : double(i) / n * double(stops.size() - 1);
    // Keeps k + 1 valid at the last entry; needs at least two stops.
    const size_t k = std::min(size_t(pos), stops.size() - 2);
    p.palette[size_t(ramp.first + i)] = mix(stops[k], stops[k + 1], pos - double(k));
  }
}

}  // namespace assets

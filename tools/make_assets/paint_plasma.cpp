// A plasma of summed sines, its value taken round the 64-entry cyclic ramp 16-79.
#include <algorithm>
#include <cmath>

#include "tools/make_assets/painters.h"

namespace assets {

namespace {

constexpr int ramp_first = 16, ramp_size = 64;

// Deep blue, cyan, white, gold, red, violet and back: a closed loop of colours.
void cyclic_ramp(Picture& p) {
  const std::vector<Rgb> stops = {{10, 20, 90},  {20, 150, 210}, {230, 250, 255}, {250, 190, 40},
                                  {200, 40, 60}, {110, 20, 140}, {10, 20, 90}};
  const int segments = int(stops.size()) - 1;
  for (int i = 0; i < ramp_size; ++i) {
    const double pos = double(i) / ramp_size * segments;
    const int k = int(pos);
    p.palette[size_t(ramp_first + i)] = mix(stops[size_t(k)], stops[size_t(k + 1)], pos - k);
  }
}

}  // namespace

Picture paint_plasma() {
  Picture p;
  cyclic_ramp(p);
  for (int i = 0; i < ramp_first; ++i)
    p.palette[size_t(i)] = mix({0, 0, 0}, {10, 20, 90}, i / 16.0);
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const double dx = x - 190.0, dy = y - 80.0;
      const double v = std::sin(x / 41.0) + std::sin(y / 29.0 + x / 97.0) +
                       std::sin((x + 2.0 * y) / 63.0) +
                       std::sin(std::sqrt(dx * dx + dy * dy) / 21.0);
      const int index = int(std::floor((v + 4.0) / 8.0 * ramp_size * 2.0));
      p.at(x, y) = uint8_t(ramp_first + ((index % ramp_size) + ramp_size) % ramp_size);
    }
  }
  return p;
}

}  // namespace assets

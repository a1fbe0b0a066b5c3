// The closing picture: a swirl of rings in entries 32-47, the colours that go black at the end,
// over a dark starry ground in entries 48-111 that stays.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/painters.h"

namespace assets {

namespace {

constexpr int swirl_first = 32, swirl_size = 16;
constexpr int ground_first = 48, ground_last = 111;
constexpr int star = 112;

}  // namespace

Picture paint_closing() {
  Picture p;
  gradient(p, swirl_first, swirl_first + swirl_size - 1,
           {{120, 20, 10}, {240, 120, 20}, {255, 230, 120}, {255, 255, 240}});
  gradient(p, ground_first, ground_last, {{4, 2, 16}, {30, 10, 60}, {60, 20, 90}});
  p.palette[star] = {200, 210, 255};
  Rng stars(2024);
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const double dx = x - 160.0, dy = (y - 100.0) * 1.2;
      const double d = std::hypot(dx, dy);
      const double a = std::atan2(dy, dx);
      int c;
      if (d < 92 && d > 6) {
        // Sixteen colours round a spiral arm: the phase turns with the distance.
        const double phase = a / (2 * std::numbers::pi) * 3.0 + d / 14.0;
        const int band = int(std::floor(phase * swirl_size));
        c = swirl_first + ((band % swirl_size) + swirl_size) % swirl_size;
      } else {
        const double t = 1.0 - std::abs(y - 100.0) / 100.0;
        c = ground_first + int(std::lround(t * t * (ground_last - ground_first)));
      }
      p.at(x, y) = uint8_t(c);
    }
  }
  for (int i = 0; i < 180; ++i) {
    const int x = int(stars.next() % 320), y = int(stars.next() % 200);
    if (p.at(x, y) >= ground_first) p.at(x, y) = star;
  }
  return p;
}

}  // namespace assets

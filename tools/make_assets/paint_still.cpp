// The still picture: an evening over a lake, a banded sky, a sun and its broken reflection,
// and two ranges of hills.
#include <algorithm>
#include <cmath>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/painters.h"

namespace assets {

namespace {

constexpr int sky_first = 1, sky_last = 63;
constexpr int sun_first = 64, sun_last = 95;
constexpr int water_first = 96, water_last = 159;
constexpr int far_hills = 160, near_hills = 161;
constexpr int horizon = 128;
constexpr double sun_x = 200, sun_y = 92, sun_r = 30;

int ramp(int first, int last, double t) {
  return first + int(std::lround(std::clamp(t, 0.0, 1.0) * (last - first)));
}

// Ridge line of a hill range: its top row at column x.
int ridge(int x, double base, double height, uint32_t seed) {
  return int(base - height * fractal_noise(x / 70.0, 0.5, 4, seed));
}

int sky(int x, int y) {
  const double d = std::hypot(x - sun_x, y - sun_y);
  if (d < sun_r) {
    // The sun, cut by thin dark bands that widen towards its foot.
    const int band = int(y - (sun_y - sun_r)) % 9;
    if (y > sun_y - 4 && band < (y - sun_y + 12) / 8)
      return ramp(sky_first, sky_last, y / double(horizon));
    return ramp(sun_first, sun_last, 1.0 - d / sun_r * 0.7);
  }
  const double glow = std::clamp(1.0 - d / 120.0, 0.0, 1.0) * 0.25;
  return ramp(sky_first, sky_last, y / double(horizon) + glow);
}

int water(int x, int y) {
  const double depth = (y - horizon) / double(Picture::height - horizon);
  // The sun's path on the water: short bright strokes that thin out towards the shore.
  const double wave = value_noise(x / (6.0 + 10 * depth), y / 2.0, 41);
  const double path = std::exp(-std::pow((x - sun_x) / (16 + 40 * depth), 2));
  if (wave * path > 0.35) return ramp(sun_first, sun_last, 0.3 + wave * path);
  return ramp(water_first, water_last, 1.0 - depth + 0.15 * (wave - 0.5));
}

}  // namespace

Picture paint_still() {
  Picture p;
  gradient(p, sky_first, sky_last, {{30, 10, 60}, {140, 40, 90}, {250, 120, 60}, {255, 200, 120}});
  gradient(p, sun_first, sun_last, {{255, 150, 40}, {255, 230, 120}, {255, 255, 230}});
  gradient(p, water_first, water_last, {{5, 10, 40}, {60, 30, 90}, {200, 90, 80}});
  p.palette[far_hills] = {70, 30, 80};
  p.palette[near_hills] = {20, 8, 36};
  for (int x = 0; x < Picture::width; ++x) {
    const int far_top = ridge(x, horizon, 34, 7);
    const int near_top = ridge(x + 400, horizon + 2, 22, 9) + (x < 120 ? 0 : (x - 120) / 6);
    for (int y = 0; y < Picture::height; ++y) {
      int c;
      if (y >= horizon)
        c = water(x, y);
      else if (y >= near_top)
        c = near_hills;
      else if (y >= far_top)
        c = far_hills;
      else
        c = sky(x, y);
      p.at(x, y) = uint8_t(c);
    }
  }
  return p;
}

}  // namespace assets

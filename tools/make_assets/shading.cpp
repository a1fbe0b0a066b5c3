/*
 * Stateless per-pixel maths for the painters: shape tests and lighting give a shade, and dither
 * turns it into a palette entry using bayer's threshold.
 */
#include "tools/make_assets/shading.h"

#include <algorithm>
#include <cmath>

namespace assets {

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double u = (x - cx) / rx, v = (y - cy) / ry;
  return u * u + v * v <= 1.0;
}

double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  // A segment of no length counts as a point, avoiding a division by zero.
  const double t = len2 == 0 ? 0 : std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0, 1.0);
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

double dome_light(double x, double y, double cx, double cy, double rx, double ry, double ambient) {
  const double u = (x - cx) / rx, v = (y - cy) / ry;
  const double d2 = u * u + v * v;
  if (d2 > 1) return -1;
  const double w = std::sqrt(1 - d2);
  const double lambert = std::clamp(-0.48 * u - 0.56 * v + 0.67 * w, 0.0, 1.0);
  return ambient + (1 - ambient) * lambert;
}

double bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The half step keeps thresholds above 0, so a shade exactly on an entry is never raised.
  return (m[y & 3][x & 3] + 0.5) / 16.0;
}

uint8_t dither(Ramp ramp, double t, int x, int y) {
  const double pos = std::clamp(t, 0.0, 1.0) * (ramp.last - ramp.first);
  const int base = int(pos);
  // For ramp 48-63 and t 0.5, pos is 7.5, so half the pixels get 55 and half 56.
  const int step = pos - base > bayer(x, y) ? 1 : 0;
  return uint8_t(std::min(ramp.first + base + step, ramp.last));
}

// The edges must differ but may be reversed, which makes the step fall as t grows.
double smoothstep(double edge0, double edge1, double t) {
  const double u = std::clamp((t - edge0) / (edge1 - edge0), 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

}  // namespace assets

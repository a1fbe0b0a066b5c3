// The still picture: a mountain lake at sundown. Banks of cloud lit from below, three ranges
// going paler with the distance, a sun sinking behind the far one, its path broken on the water,
// a cabin with a lit window on the left shore among the firs, and birds on their way home. Every
// part is a ramp of colours shaded by its light and dithered as a pixel artist would; the
// silhouettes' edges are dithered too, so no ridge steps in stairs.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/make_assets/line_art.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/shading.h"

namespace assets {

namespace {

constexpr Ramp sky{1, 63}, cloud{64, 95}, sun{96, 103}, far_range{104, 119}, mid_range{120, 143},
    hills{144, 159}, water{160, 207}, dark{208, 223}, warm{224, 235};

enum Region {
  sky_part,
  cloud_part,
  sun_part,
  far_part,
  mid_part,
  hill_part,
  water_part,
  shore_part,
  fir,
  cabin,
  roof,
  window,
  bird
};

constexpr double horizon = 124;
constexpr double sun_x = 200, sun_y = 101, sun_r = 13;

// The ridge lines: each range's top row at column x.
double far_top(double x) {
  return 110 - 30 * std::pow(ridged_noise(x / 64.0, 0.3, 5, 3), 1.4) *
                   (0.6 + 0.4 * std::sin(x / 50.0 + 1));
}
double mid_top(double x) {
  return 118 - 34 * std::pow(ridged_noise(x / 48.0 + 4, 0.7, 5, 8), 1.6) *
                   (0.35 + 0.65 * smoothstep(300, 90, x));
}
double hill_top(double x) {
  return 121 - 6 * fractal_noise(x / 20.0, 0.2, 3, 12) - 8 * smoothstep(200, 320, x);
}
// The left bank, from the picture's edge down to the water.
double shore_top(double x) {
  return 146 + 0.2 * x + 5 * fractal_noise(x / 12.0, 0.5, 3, 17) + 30 * smoothstep(110, 150, x);
}

struct Fir {
  double x, base, height;
};
constexpr std::array<Fir, 9> firs = {{{8, 158, 120},
                                      {26, 156, 96},
                                      {44, 160, 112},
                                      {60, 162, 78},
                                      {112, 168, 54},
                                      {124, 170, 40},
                                      {290, 124, 44},
                                      {302, 124, 58},
                                      {314, 124, 50}}};

// A fir's outline: tiers of branches drooping from a straight trunk, narrowing to the tip.
bool in_fir(double x, double y, const Fir& f) {
  const double up = (f.base - y) / f.height;  // 0 at the foot, 1 at the tip
  if (up < 0 || up > 1) return false;
  if (up < 0.08) return std::abs(x - f.x) < 1.6;  // the trunk
  const double tier = (up * 7.0) - std::floor(up * 7.0);
  const double half = f.height * 0.2 * (1 - up) * (0.55 + 0.45 * tier) + 0.8;
  return std::abs(x - f.x) < half;
}

constexpr double cabin_x = 84, cabin_w = 22, cabin_h = 12;
double cabin_base() {
  return shore_top(cabin_x + cabin_w / 2) + 1;
}

bool in_bird(double x, double y) {
  static const std::array<std::array<double, 3>, 4> birds = {
      {{96, 44, 4}, {108, 50, 3}, {118, 42, 3.5}, {250, 30, 2.5}}};
  for (const auto& b : birds) {
    // Two wings: a shallow V of short strokes.
    const double dx = x - b[0], dy = y - b[1];
    if (std::abs(dx) > b[2]) continue;
    if (std::abs(dy - std::abs(dx) * 0.45 + 0.3 * std::abs(dx) * std::abs(dx) / b[2]) < 0.55)
      return true;
  }
  return false;
}

double cloud_density(double x, double y) {
  // Long banks, thicker towards the sun's side, thinning to the top of the sky.
  const double band =
      std::exp(-std::pow((y - 56) / 26.0, 2)) + 0.8 * std::exp(-std::pow((y - 88) / 9.0, 2));
  const double n = fractal_noise(x / 60.0, y / 9.0, 5, 23);
  return n * band * (0.8 + 0.3 * smoothstep(0, 320, x));
}

Region region_at(double x, double y) {
  for (const Fir& f : firs)
    if (in_fir(x, y, f)) return fir;
  const double base = cabin_base();
  if (x > cabin_x && x < cabin_x + cabin_w && y < base && y > base - cabin_h) {
    const bool lit = x > cabin_x + 13 && x < cabin_x + 18 && y > base - 9 && y < base - 4;
    return lit ? window : cabin;
  }
  const double ridge = base - cabin_h - 9 * (1 - std::abs(x - (cabin_x + cabin_w / 2)) / 14);
  if (std::abs(x - (cabin_x + cabin_w / 2)) < 14 && y >= ridge && y <= base - cabin_h + 0.5)
    return roof;
  if (y >= shore_top(x)) return shore_part;
  if (y >= horizon) return water_part;
  if (y >= hill_top(x)) return hill_part;
  if (y >= mid_top(x)) return mid_part;
  if (y >= far_top(x)) return far_part;
  if (std::hypot(x - sun_x, y - sun_y) < sun_r) return sun_part;
  if (in_bird(x, y)) return bird;
  if (cloud_density(x, y) > 0.5) return cloud_part;
  return sky_part;
}

double sky_shade(double x, double y) {
  const double glow = std::exp(-std::pow(std::hypot(x - sun_x, (y - sun_y) * 1.8) / 70.0, 2));
  return std::pow(y / horizon, 1.3) * 0.85 + 0.3 * glow;
}

// A cloud's underside catches the low sun; its top stays in the evening's shade.
double cloud_shade(double x, double y) {
  const double below = cloud_density(x, y + 3), above = cloud_density(x, y - 3);
  const double lit = std::clamp((above - below) * 3.0 + 0.35, 0.0, 1.0);
  const double near_sun = std::exp(-std::pow((x - sun_x) / 120.0, 2));
  return std::clamp(0.15 + 0.55 * lit * (0.5 + 0.5 * near_sun) + 0.35 * (y / horizon) - 0.1, 0.0,
                    1.0);
}

// The water: the sky and the ranges mirrored, darker, broken into ripples that widen towards
// the viewer, and the sun's path of glints.
Region mirrored(double x, double y) {
  const double depth = (y - horizon) / (Picture::height - horizon);
  const double wobble = std::sin(y * 1.7 + std::sin(x / 9.0) * 2) * (0.6 + 3 * depth);
  const Region r = region_at(x + wobble, 2 * horizon - y);
  return r == water_part ? sky_part : r;
}

uint8_t water_colour(int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  const double depth = (cy - horizon) / (Picture::height - horizon);
  const double ripple = value_noise(cx / (5 + 14 * depth), cy / (1.0 + 1.5 * depth), 29);
  const double path = std::exp(-std::pow((cx - sun_x) / (5 + 26 * depth), 2));
  if (ripple * path > 0.5) return dither(sun, ripple * path, x, y);
  const Region r = mirrored(cx, cy);
  double t;
  if (r == sky_part || r == sun_part || r == bird)
    t = 0.25 + 0.7 * std::pow(1 - depth, 2) * sky_shade(cx, 2 * horizon - cy);
  else if (r == cloud_part)
    t = 0.2 + 0.6 * cloud_shade(cx, 2 * horizon - cy) * (1 - depth);
  else
    t = 0.08 + 0.1 * (r == far_part);
  t += 0.1 * (ripple - 0.5);
  return dither(water, t, x, y);
}

uint8_t colour_at(Region r, int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  switch (r) {
    case sky_part:
      return dither(sky, sky_shade(cx, cy), x, y);
    case cloud_part:
      return dither(cloud, cloud_shade(cx, cy), x, y);
    case sun_part:
      return dither(sun, 1.2 - std::hypot(cx - sun_x, cy - sun_y) / sun_r, x, y);
    case far_part:
      return dither(far_range, 0.3 + 0.7 * (cy - far_top(cx)) / 24.0, x, y);
    case mid_part: {
      // Lit along the crest on the sun's side, darker down the flanks.
      const double rim = std::exp(-(cy - mid_top(cx)) / 2.0) * (cx < sun_x ? 0.6 : 0.9);
      const double gully = 0.15 * ridged_noise(cx / 6.0, cy / 10.0, 2, 37);
      return dither(mid_range, 0.25 + gully + 0.7 * rim, x, y);
    }
    case hill_part:
      return dither(hills, 0.2 + 0.5 * fractal_noise(cx / 3.0, cy / 2.0, 2, 43), x, y);
    case water_part:
      return water_colour(x, y);
    case shore_part: {
      const double rock = fractal_noise(cx / 7.0, cy / 4.0, 3, 47);
      return dither(dark, 0.15 + 0.55 * rock * smoothstep(200, 150, cy), x, y);
    }
    case fir:
      return dither(dark, 0.05 + 0.15 * (cx > 290), x, y);
    case cabin: {
      const double plank = (int(cy) % 3 == 0) ? 0.05 : 0.2;
      return dither(warm, plank, x, y);
    }
    case roof:
      return dither(dark, 0.3, x, y);
    case window:
      return dither(warm, 0.9, x, y);
    case bird:
      return dither(dark, 0.1, x, y);
  }
  return 0;
}

void palette(Picture& p) {
  gradient(
      p, sky,
      {{16, 14, 56}, {56, 28, 96}, {140, 48, 110}, {230, 96, 84}, {255, 164, 88}, {255, 222, 150}});
  gradient(p, cloud,
           {{36, 22, 66}, {110, 46, 100}, {220, 94, 92}, {255, 176, 104}, {255, 236, 186}});
  gradient(p, sun, {{255, 200, 110}, {255, 255, 236}});
  gradient(p, far_range, {{150, 76, 124}, {210, 120, 130}});
  gradient(p, mid_range, {{40, 24, 70}, {96, 44, 96}, {250, 150, 96}});
  gradient(p, hills, {{18, 12, 36}, {46, 28, 64}});
  gradient(p, water, {{8, 8, 34}, {50, 26, 84}, {160, 64, 100}, {246, 146, 90}, {255, 214, 150}});
  gradient(p, dark, {{6, 4, 12}, {30, 18, 40}, {70, 44, 66}});
  gradient(p, warm, {{44, 24, 20}, {110, 60, 30}, {255, 196, 80}, {255, 250, 210}});
}

}  // namespace

Picture paint_still() {
  Picture p;
  palette(p);
  for (int y = 0; y < Picture::height; ++y)
    for (int x = 0; x < Picture::width; ++x)
      p.at(x, y) = colour_at(
          Region(dithered_region([](double a, double b) { return int(region_at(a, b)); }, x, y)), x,
          y);
  // Stars in the dark top of the sky.
  Rng stars(77);
  for (int i = 0; i < 40; ++i) {
    const int x = int(stars.next() % 320), y = int(stars.next() % 34);
    if (region_at(x + 0.5, y + 0.5) == sky_part)
      p.at(x, y) = uint8_t(sky.last - int(stars.next() % 8));
  }
  return p;
}

}  // namespace assets

// The closing picture: THE END in two lines across the middle, where the warp looks, drawn in
// entries 32-47, the colours that go black at the end: the letters' colours run from entry 32 at
// their top to 46 at their foot and the rim is 47, so the fade wipes them away from the top
// down. Behind them, in colours that stay, a night full of things for the sideways sway to pass
// over: a ringed planet, a crescent moon, a glowing band of stars, shooting stars, and the dark
// line of hills below.
#include <cmath>

#include "tools/make_assets/lettering.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/shading.h"

namespace assets {

namespace {

constexpr Ramp letters{32, 46}, night{48, 111}, planet{112, 127}, rings{128, 143}, moon{144, 159},
    stars{160, 175}, hills{176, 183}, glow{184, 207};
constexpr int rim = 47;

const Lettering words[] = {{"THE", 5.0, 4.4, 6.0, 61}, {"END", 5.0, 4.4, 6.0, 107}};

bool letter_ink(double x, double y) {
  for (const Lettering& w : words)
    if (w.ink(x, y)) return true;
  return false;
}

bool near_ink(double x, double y, double reach) {
  for (const Lettering& w : words)
    if (w.near(x, y, reach)) return true;
  return false;
}

// Shade of a letter pixel: bright at the top of each line, deep at its foot.
double letter_shade(double y) {
  for (const Lettering& w : words)
    if (y >= w.top - 1 && y < w.top + w.height() + 1) return (y - w.top) / w.height();
  return 1;
}

constexpr double planet_x = 52, planet_y = 58, planet_r = 20;
constexpr double moon_x = 272, moon_y = 44, moon_r = 15;

double hill_top(double x) {
  return 176 - 12 * fractal_noise(x / 40.0, 0.5, 4, 61) - 6 * std::sin(x / 37.0);
}

// The band of stars: a soft glowing path across the sky from the lower left.
double band(double x, double y) {
  const double across = (y - (150 - x * 0.35)) / 26.0;
  return std::exp(-across * across) * (0.5 + 0.5 * fractal_noise(x / 30.0, y / 20.0, 4, 67));
}

uint8_t sky_colour(int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  if (cy > hill_top(cx)) return dither(hills, 0.2 * (200 - cy) / 24, x, y);
  // The planet, lit from the right, its rings in front of it below and behind it above.
  const double pu = (cx - planet_x) / planet_r, pv = (cy - planet_y) / planet_r;
  const double ring_u = (cx - planet_x) / 38.0,
               ring_v = (cy - planet_y - (cx - planet_x) * 0.25) / 9.0;
  const double ring_d = std::sqrt(ring_u * ring_u + ring_v * ring_v);
  const bool on_ring = ring_d > 0.62 && ring_d < 1.0 && std::fmod(ring_d * 9, 1.0) > 0.2;
  const bool in_front = ring_v > 0;
  if (on_ring && (in_front || pu * pu + pv * pv > 1))
    return dither(rings, 0.3 + 0.6 * (1 - ring_d) + 0.2 * (pu > 0), x, y);
  if (pu * pu + pv * pv <= 1) {
    const double light =
        dome_light(-cx + 2 * planet_x, cy, planet_x, planet_y, planet_r, planet_r, 0.05);
    const double stripes = 0.12 * std::sin(pv * 11 + std::sin(pu * 3) * 0.8);
    return dither(planet, light + stripes, x, y);
  }
  // The crescent: the moon's disc less a disc shifted to the upper left.
  const double md = std::hypot(cx - moon_x, cy - moon_y);
  if (md < moon_r) {
    const double shadow = std::hypot(cx - moon_x + 7, cy - moon_y + 4);
    if (shadow > moon_r * 0.95) {
      const double crater = value_noise(cx / 3.0, cy / 3.0, 71);
      return dither(moon, 0.6 + 0.4 * (1 - md / moon_r) - 0.25 * (crater > 0.7), x, y);
    }
    return dither(night, 0.05, x, y);
  }
  const double halo = std::exp(-std::pow((md - moon_r) / 10.0, 2)) * 0.25;
  const double b = band(cx, cy);
  if (b > 0.45) return dither(glow, (b - 0.45) * 1.8, x, y);
  return dither(night, cy / 200.0 * 0.7 + halo + b * 0.3, x, y);
}

void star(Picture& p, int x, int y, double bright) {
  if (x < 1 || y < 1 || x > 318 || y > 198) return;
  p.at(x, y) = dither(stars, bright, x, y);
  if (bright > 0.8) {
    const uint8_t arm = dither(stars, bright * 0.5, x, y);
    p.at(x - 1, y) = p.at(x + 1, y) = p.at(x, y - 1) = p.at(x, y + 1) = arm;
  }
}

// A shooting star: a streak brightening towards its head.
void meteor(Picture& p, double x, double y, double dx, double dy, int length) {
  for (int i = 0; i < length; ++i) {
    const int px = int(x + dx * i), py = int(y + dy * i);
    if (px >= 0 && py >= 0 && px < 320 && py < 200)
      p.at(px, py) = dither(stars, double(i) / length, px, py);
  }
}

void palette(Picture& p) {
  gradient(p, letters, {{255, 250, 210}, {255, 200, 80}, {240, 110, 40}, {160, 30, 60}});
  p.palette[rim] = {40, 6, 30};
  gradient(p, night, {{4, 4, 20}, {16, 14, 52}, {50, 24, 80}, {90, 40, 100}});
  gradient(p, planet, {{10, 10, 30}, {60, 90, 140}, {170, 210, 220}});
  gradient(p, rings, {{60, 50, 70}, {200, 170, 130}, {250, 230, 190}});
  gradient(p, moon, {{120, 120, 150}, {230, 230, 220}, {255, 255, 240}});
  gradient(p, stars, {{80, 80, 140}, {200, 210, 255}, {255, 255, 255}});
  gradient(p, hills, {{6, 4, 14}, {24, 14, 36}});
  gradient(p, glow, {{40, 26, 84}, {110, 70, 150}, {200, 170, 230}});
}

}  // namespace

Picture paint_closing() {
  Picture p;
  palette(p);
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      uint8_t c = sky_colour(x, y);
      if (letter_ink(cx, cy))
        c = dither(letters, letter_shade(cy), x, y);
      else if (near_ink(cx, cy, 1.6) || near_ink(cx - 2, cy - 3, 1.6))
        c = uint8_t(rim);
      p.at(x, y) = c;
    }
  }
  Rng rng(2024);
  for (int i = 0; i < 260; ++i) {
    const int x = int(rng.next() % 320), y = int(rng.next() % 200);
    const double bright = std::pow(rng.unit(), 3.0) + band(x, y) * 0.3;
    if (p.at(x, y) >= night.first && p.at(x, y) <= night.last) star(p, x, y, bright);
  }
  meteor(p, 110, 20, 1.6, 0.7, 22);
  meteor(p, 214, 150, 1.4, 0.8, 14);
  return p;
}

}  // namespace assets

// The landscape's height field. Row r of the picture is depth slice r (0 farthest), drawn in
// colour 56 + r, its bytes the ground level (0 highest, 255 lowest). A slice has one colour, so
// to colour the ground by height and by light each row of the terrain is given to a group of
// slices, one for each kind of ground: a column is raised in the slice of its own kind and left
// at the lowest level in the others, where it shrinks to a dot at the slice's foot that the
// nearer ground covers.
//
// The terrain: a snowy range far off, its tallest peak a little right of the middle; hills of
// firs before it; a valley of meadows, frosted towards its front edge. All of it falls away to
// the lowest level at the sides and in front, under a night sky.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/shading.h"

namespace assets {

namespace {

constexpr int slice_first = 56;  // slice r is drawn in colour 56 + r
// The kinds of ground, in the order of their slices within a row of the terrain.
enum Kind { snow_lit, snow_shade, ground_shade, ground_lit, kinds };
constexpr int terrain_rows = Picture::height / kinds;
constexpr int lowest = 255, highest = 30;  // the snow's first flakes start at levels up to 29
const Rgb night{8, 10, 30};

struct Peak {
  double x, height, width;
};
// Hand-placed along the range, left to right: its tallest a little right of the middle.
constexpr std::array<Peak, 7> peaks = {{{52, 0.55, 26},
                                        {98, 0.78, 30},
                                        {140, 0.62, 22},
                                        {184, 1.00, 34},
                                        {226, 0.72, 24},
                                        {262, 0.84, 28},
                                        {296, 0.52, 20}}};

// Ground height 0..1 at column x and depth d (0 farthest, 1 nearest).
double height(double x, double d) {
  double crest = 0;
  for (const Peak& p : peaks)
    crest = std::max(crest, p.height * std::exp(-std::pow((x - p.x) / p.width, 2)));
  // The range: its crest line along the peaks, broken by ridges and gullies down its flanks.
  const double depth = std::exp(-std::pow((d - 0.16) / 0.13, 2));
  const double range = crest * depth * (0.62 + 0.38 * ridged_noise(x / 14.0, d * 18.0, 4, 5)) *
                       (0.85 + 0.15 * depth);
  const double hills =
      0.34 * std::exp(-std::pow((d - 0.48) / 0.15, 2)) * fractal_noise(x / 30.0, d * 10.0, 4, 9);
  const double meadow = 0.05 + 0.05 * fractal_noise(x / 16.0, d * 20.0, 3, 13);
  // Firs on the hills: a narrow spike every few columns where the noise lets one grow.
  const double fir_at = std::round(x / 4.0) * 4.0;
  const double fir = value_noise(fir_at / 4.0, d * 50.0, 31) > 0.55 && d > 0.3 && d < 0.75
                         ? 0.05 * std::max(0.0, 1 - std::abs(x - fir_at) / 1.6)
                         : 0.0;
  const double front = smoothstep(0.99, 0.86, d);
  // The shores at the sides wander in and out.
  const double reach = (24 + 40 * fractal_noise(d * 6.0, 0.5, 3, 41)) * (0.5 + d);
  const double sides =
      smoothstep(0, reach, x) * smoothstep(Picture::width, Picture::width - reach, x);
  return (std::max(range, hills + meadow) + fir) * front * sides;
}

Kind kind_at(double x, double d) {
  const double h = height(x, d);
  const double slope = height(x + 1.5, d) - height(x - 1.5, d);  // > 0 faces the light
  const double snow_line = 0.44 + 0.1 * fractal_noise(x / 9.0, d * 40.0, 2, 21);
  const bool lit = slope >= -0.004;
  if (h > snow_line) return lit ? snow_lit : snow_shade;
  return lit ? ground_lit : ground_shade;
}

// The colour of one kind of ground at depth d: rock far off, then forest and meadow, the far
// ground lost in the haze, the front dusted with snow up to its white edge.
Rgb colour(Kind k, double d) {
  const Rgb haze{60, 74, 124};
  Rgb c;
  switch (k) {
    case snow_lit:
      c = {240, 244, 255};
      break;
    case snow_shade:
      c = {120, 140, 196};
      break;
    case ground_lit:
      c = d < 0.35 ? mix({116, 100, 104}, {46, 92, 68}, smoothstep(0.2, 0.35, d))
                   : mix({46, 92, 68}, {92, 124, 70}, smoothstep(0.55, 0.8, d));
      break;
    default:
      c = d < 0.35 ? mix({48, 44, 64}, {20, 44, 42}, smoothstep(0.2, 0.35, d))
                   : mix({20, 44, 42}, {44, 66, 44}, smoothstep(0.55, 0.8, d));
  }
  c = mix(c, haze, 0.4 * std::pow(1 - d, 2.0));
  return mix(c, {200, 210, 230}, smoothstep(0.88, 1.0, d));
}

}  // namespace

Picture paint_height_field() {
  Picture p;
  p.palette[0] = night;  // the sky, and the dark below the landscape
  for (int r = 0; r < Picture::height; ++r) {
    const int row = r / kinds;
    const Kind k = Kind(r % kinds);
    const double d = (row + 0.5) / terrain_rows;
    p.palette[size_t(slice_first + r)] = colour(k, d);
    for (int c = 0; c < Picture::width; ++c) {
      const double x = c + 0.5;
      const bool raised = kind_at(x, d) == k;
      const double h = raised ? height(x, d) : 0;
      p.at(c, r) = uint8_t(std::lround(lowest - h * (lowest - highest)));
    }
  }
  return p;
}

}  // namespace assets

// The title picture under the credits: three bevelled slots on the left, made for the words the
// credits zoom into them, and on the right a grinning face looking their way. The face keeps to
// columns 222-318: the credits' words end at column 209, and the first wipe keeps columns
// 220-319, so the face shows whole beside the second group too. Entry 0 is black, as the glyphs'
// background and the wiped screen are; entries 240-255 stay free for the font.
#include <algorithm>
#include <cmath>

#include "tools/make_assets/line_art.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/shading.h"

namespace assets {

namespace {

// Every ramp starts at the line colour, so darkening a shade is also how lines are drawn and
// anti-aliased.
const Rgb line_colour{22, 10, 30};
constexpr Ramp sky{1, 47}, steel{48, 63}, skin{64, 95}, hair{96, 127}, white{128, 135},
    iris{136, 151}, mouth{152, 167}, shirt{168, 199}, blush{200, 207};

enum Region {
  backdrop,
  shirt_part,
  neck,
  ear,
  head,
  hair_part,
  brow,
  eye,
  iris_part,
  pupil,
  glint,
  mouth_part,
  teeth,
  tongue
};

constexpr double hx = 270, hy = 104;  // the head's centre
constexpr double eye_y = 101, eye_dx = 16;

// The slots: the credits' boxes are 160 x 33 at columns 50-209, from rows 34, 84 and 134.
constexpr int slot_left = 45, slot_right = 214;
constexpr int slot_tops[] = {29, 79, 129};
constexpr int slot_height = 43;

double head_half_width(double y) {
  const double chin = std::clamp((y - hy) / 44.0, 0.0, 1.0);
  return 37.0 - 8.0 * std::pow(chin, 1.4);
}

bool in_head(double x, double y) {
  const double u = (x - hx) / head_half_width(y), v = (y - hy) / 45.0;
  return u * u + v * v <= 1;
}

// The fringe's lower edge: locks swept towards the left, each ending in a point.
double fringe(double x) {
  const double f = (x - 228.0) / 13.0;
  const double tooth = std::pow(f - std::floor(f), 1.7);
  const double temple = std::pow(std::abs(x - hx) / 40.0, 2.0) * 14.0;
  return 78.0 + 9.0 * tooth - temple;
}

bool in_hair(double x, double y) {
  if (!in_ellipse(x, y, hx, 87, 44, 39)) {
    // Two tufts standing up from the crown.
    return segment_distance(x, y, 262, 52, 252, 38) < 4.5 - (52 - y) * 0.25 ||
           segment_distance(x, y, 274, 50, 282, 35) < 4.5 - (50 - y) * 0.25;
  }
  return y < fringe(x) || !in_head(x, y);
}

double mouth_top(double x) {
  const double u = (x - hx) / 17.0;
  return 125.0 - 6.0 * u * u;
}

bool in_mouth(double x, double y) {
  return y > mouth_top(x) && in_ellipse(x, y, hx, 125, 17, 11);
}

double shoulder(double x) {
  const double d = std::max(0.0, std::abs(x - hx) - 16.0) / 56.0;
  return 160.0 + 22.0 * d * d;
}

Region region_at(double x, double y) {
  for (const double side : {-1.0, 1.0}) {
    const double ex = hx + side * eye_dx;
    if (in_ellipse(x, y, ex, eye_y, 10, 12)) {
      // Both eyes look left, towards the words.
      const double ix = ex - 4.5, iy = eye_y + 1.5;
      if (in_ellipse(x, y, ix - 1.5, iy - 3.5, 1.9, 1.9)) return glint;
      if (in_ellipse(x, y, ix, iy, 3.3, 3.6)) return pupil;
      if (in_ellipse(x, y, ix, iy, 6.2, 6.8)) return iris_part;
      return eye;
    }
    // Brows raised in a grin.
    const double bx = hx + side * 17.0;
    if (segment_distance(x, y, bx - 8, 85 + side * 1.5, bx + 8, 85 - side * 1.5) < 2.2) return brow;
  }
  if (in_mouth(x, y)) {
    if (y < mouth_top(x) + 3.2) return teeth;
    if (in_ellipse(x, y, hx + 3, 134.5, 9, 4.5)) return tongue;
    return mouth_part;
  }
  if (in_hair(x, y)) return hair_part;
  if (in_head(x, y)) return head;
  if (in_ellipse(x, y, hx - 36, 108, 6.5, 10) || in_ellipse(x, y, hx + 36, 108, 6.5, 10))
    return ear;
  const double collar = 15.0 - (y - 150.0) * 0.45;
  if (y > shoulder(x) && std::abs(x - hx) > collar) return shirt_part;
  if (std::abs(x - hx) < 13 + std::max(0.0, y - 150) * 0.15 && y > 130) return neck;
  return backdrop;
}

bool outlined(int a, int b) {
  const auto soft = [](int r) {
    return r == brow || r == pupil || r == glint || r == teeth || r == tongue || r == mouth_part;
  };
  if (soft(a) && soft(b)) return false;
  if ((a == brow || b == brow) && (a == head || b == head || a == hair_part || b == hair_part))
    return false;
  if (a == glint || b == glint) return false;
  return true;
}

// The sunburst behind the face, deep blue to violet, falling into the dark at the corners.
double sky_shade(int x, int y) {
  const double a = std::atan2(y - hy, x - hx), d = std::hypot(x - hx, y - hy);
  const double ray = std::pow(0.5 + 0.5 * std::cos(a * 14.0), 1.5);
  const double fall = std::clamp(1.0 - d / 340.0, 0.0, 1.0);
  return (0.32 + 0.5 * ray) * fall + 0.1;
}

double skin_shade(double x, double y) {
  double t = dome_light(x, y, hx, hy - 4, 44, 52, 0.25);
  // The nose: a lit tip with its shadow below and to the right.
  const double nose = dome_light(x, y, hx - 2, 113, 5.5, 5, 0.3);
  if (nose >= 0) t = std::max(t, 0.45 + 0.5 * nose);
  if (in_ellipse(x, y, hx + 2, 119, 6, 2.4) && !in_ellipse(x, y, hx - 2, 113, 5.5, 5)) t *= 0.7;
  // Shadow of the fringe across the forehead.
  if (y < fringe(x) + 4) t *= 0.78;
  // Creases at the mouth's corners.
  for (const double side : {-1.0, 1.0})
    if (segment_distance(x, y, hx + side * 18, 119, hx + side * 20, 125) < 0.9) t *= 0.55;
  return t;
}

double hair_shade(double x, double y) {
  double t = dome_light(x, y, hx, 85, 48, 44, 0.15);
  if (t < 0) t = 0.35;
  // Strands running down and to the left, and a band of shine across the crown.
  t += 0.10 * std::sin((x * 0.8 + y * 0.45) / 1.9);
  const double r = std::hypot((x - hx) / 44.0, (y - 87) / 39.0);
  if (r > 0.55 && r < 0.72 && x < hx + 10 && y < 80) t += 0.35;
  return t;
}

double shade_at(Region r, double x, double y) {
  switch (r) {
    case shirt_part: {
      double t = dome_light(x, y, hx, 220, 90, 70, 0.3);
      if (t < 0) t = 0.3;
      // Folds from the armpits towards the collar.
      const double fold = std::sin((std::abs(x - hx) - (y - 160) * 0.8) / 5.0);
      return t - 0.12 * std::max(0.0, fold - 0.6) / 0.4;
    }
    case neck:
      return 0.22 + 0.3 * smoothstep(144, 162, y) - 0.1 * (x > hx + 6);
    case ear:
      return 0.55 * std::max(0.2, dome_light(x, y, hx, 108, 42, 14, 0.4));
    case head:
      return skin_shade(x, y);
    case hair_part:
      return hair_shade(x, y);
    case brow:
      return 0.2;
    case eye:
      return y < eye_y - 8 ? 0.55 : 0.97;
    case iris_part:
      return 0.35 + 0.6 * std::clamp((y - (eye_y - 4)) / 10.0, 0.0, 1.0);
    case pupil:
      return 0.0;
    case glint:
      return 1.0;
    case mouth_part:
      return 0.3;
    case teeth:
      return 0.9;
    case tongue:
      return 0.8;
    case backdrop:
      break;
  }
  return 0;
}

Ramp ramp_of(Region r) {
  switch (r) {
    case shirt_part:
      return shirt;
    case neck:
    case ear:
    case head:
      return skin;
    case hair_part:
    case brow:
      return hair;
    case eye:
    case glint:
    case teeth:
      return white;
    case iris_part:
    case pupil:
      return iris;
    case mouth_part:
    case tongue:
      return mouth;
    case backdrop:
      break;
  }
  return sky;
}

void palette(Picture& p) {
  gradient(p, sky, {line_colour, {26, 22, 96}, {70, 48, 170}, {150, 100, 220}, {230, 170, 240}});
  gradient(p, steel, {line_colour, {60, 70, 100}, {140, 150, 180}, {230, 235, 250}});
  gradient(p, skin,
           {line_colour, {120, 50, 50}, {215, 140, 100}, {255, 205, 160}, {255, 240, 215}});
  gradient(p, hair, {line_colour, {110, 30, 10}, {215, 95, 20}, {250, 170, 50}, {255, 235, 150}});
  gradient(p, white, {line_colour, {170, 180, 215}, {255, 255, 255}});
  gradient(p, iris, {line_colour, {20, 70, 120}, {60, 160, 200}, {170, 240, 240}});
  gradient(p, mouth, {line_colour, {110, 20, 30}, {230, 90, 110}});
  gradient(p, shirt, {line_colour, {20, 60, 70}, {30, 140, 130}, {120, 225, 190}});
  gradient(p, blush, {{215, 120, 110}, {245, 130, 130}});
}

// A bevelled slot: a dark rim, light steel above and to the left, dark below and to the right,
// a shadowed lip, and a black inside for the word.
void slot(Picture& p, int top) {
  const int bottom = top + slot_height - 1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = slot_left; x <= slot_right; ++x) {
      const int d = std::min({x - slot_left, slot_right - x, y - top, bottom - y});
      const bool upper_left =
          std::min(x - slot_left, y - top) <= std::min(slot_right - x, bottom - y);
      uint8_t c = 0;
      if (d == 0)
        c = uint8_t(steel.first);
      else if (d <= 2)
        c = dither(steel, upper_left ? 0.95 - 0.2 * d : 0.2 + 0.05 * d, x, y);
      else if (d == 3)
        c = dither(steel, upper_left ? 0.05 : 0.45, x, y);
      p.at(x, y) = c;
    }
  }
}

// A four-pointed twinkle on the backdrop.
void sparkle(Picture& p, int x, int y, int arm) {
  p.at(x, y) = uint8_t(sky.last);
  for (int i = 1; i <= arm; ++i) {
    const uint8_t c = dither(sky, 1.0 - double(i) / (arm + 1), x + i, y);
    p.at(x - i, y) = p.at(x + i, y) = p.at(x, y - i) = p.at(x, y + i) = c;
  }
}

}  // namespace

Picture paint_title() {
  Picture p;
  palette(p);
  const std::vector<double> lines =
      line_art([](double x, double y) { return int(region_at(x, y)); }, 1.3, outlined);
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const Region r = region_at(cx, cy);
      double t = r == backdrop ? sky_shade(x, y) : shade_at(r, cx, cy);
      t *= 1.0 - lines[size_t(y) * Picture::width + x];
      const Ramp ramp = ramp_of(r);
      uint8_t c = dither(ramp, t, x, y);
      // Rosy cheeks, dithered out at their rims.
      for (const double side : {-1.0, 1.0}) {
        const double d = std::hypot((cx - (hx + side * 24)) / 8.0, (cy - 118) / 4.5);
        if (r == head && d < 1 && smoothstep(1.0, 0.45, d) > bayer(x, y))
          c = dither(blush, 1 - d, x, y);
      }
      p.at(x, y) = c;
    }
  }
  for (const int top : slot_tops) slot(p, top);
  sparkle(p, 22, 18, 3);
  sparkle(p, 228, 22, 2);
  sparkle(p, 16, 120, 2);
  sparkle(p, 30, 186, 3);
  sparkle(p, 306, 40, 3);
  sparkle(p, 150, 189, 2);
  return p;
}

}  // namespace assets

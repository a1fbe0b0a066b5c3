// The title picture: a face of shaded discs on the right, a dark sunburst behind the credits.
// Entry 0 is black, the colour of the glyphs' own background, so the words' boxes read as
// black bands; entries 240-255 stay free for the font.
#include <algorithm>
#include <cmath>

#include "tools/make_assets/painters.h"

namespace assets {

namespace {

constexpr int rays_first = 1, rays_last = 63;     // the sunburst, dark blue to violet
constexpr int skin_first = 64, skin_last = 127;   // the face, shadow to highlight
constexpr int eye_first = 128, eye_last = 159;    // eyes and mouth, dark to bright
constexpr int hair_first = 160, hair_last = 191;  // hair, dark to light orange
constexpr double face_x = 256, face_y = 104, face_r = 58;

int shade(int first, int last, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return first + int(std::lround(t * (last - first)));
}

// Lambert light from the upper left on a sphere of radius r around (cx, cy); -1 outside.
double sphere_light(double x, double y, double cx, double cy, double r) {
  const double u = (x - cx) / r, v = (y - cy) / r;
  const double d2 = u * u + v * v;
  if (d2 > 1) return -1;
  const double w = std::sqrt(1 - d2);
  return std::clamp(-0.45 * u - 0.55 * v + 0.70 * w, 0.0, 1.0);
}

int background(int x, int y) {
  const double a = std::atan2(y - 100.0, x - 110.0);
  const double d = std::hypot(x - 110.0, y - 100.0);
  const double ray = 0.5 + 0.5 * std::cos(a * 12.0);
  const double fall = std::clamp(1.0 - d / 260.0, 0.0, 1.0);
  return shade(rays_first, rays_last, (0.25 + 0.75 * ray) * fall);
}

int face(int x, int y) {
  // Hair: a larger disc behind and above the head.
  const double hair = sphere_light(x, y, face_x, face_y - 16, face_r + 10);
  const double head = sphere_light(x, y, face_x, face_y + 4, face_r);
  if (head < 0) return hair < 0 ? -1 : shade(hair_first, hair_last, hair);
  if (y < face_y - 38 && hair >= 0) return shade(hair_first, hair_last, hair);  // fringe
  for (const double ex : {face_x - 21, face_x + 21}) {
    const double eye = sphere_light(x, y, ex, face_y - 8, 11);
    if (eye >= 0) {
      const double pupil = std::hypot(x - (ex + 2), y - (face_y - 6));
      return pupil < 5 ? eye_first : shade(eye_first + 8, eye_last, eye);
    }
  }
  // Mouth: a band below a circle's lower arc.
  const double m = std::hypot(x - face_x, y - (face_y + 8));
  if (m > 26 && m < 31 && y > face_y + 22) return shade(eye_first, eye_first + 10, (m - 26) / 5);
  // Nose: a small shaded disc.
  const double nose = sphere_light(x, y, face_x, face_y + 12, 7);
  if (nose >= 0) return shade(skin_first + 16, skin_last, nose);
  return shade(skin_first, skin_last, head);
}

}  // namespace

Picture paint_title() {
  Picture p;
  gradient(p, rays_first, rays_last, {{4, 4, 24}, {20, 16, 80}, {70, 40, 150}});
  gradient(p, skin_first, skin_last, {{60, 20, 30}, {190, 110, 80}, {255, 220, 180}});
  gradient(p, eye_first, eye_last, {{10, 5, 10}, {60, 90, 160}, {240, 250, 255}});
  gradient(p, hair_first, hair_last, {{60, 10, 0}, {210, 90, 10}, {255, 200, 90}});
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const int f = face(x, y);
      p.at(x, y) = uint8_t(f >= 0 ? f : background(x, y));
    }
  }
  return p;
}

}  // namespace assets

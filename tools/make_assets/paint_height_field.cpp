// The landscape's height field: row r is depth slice r (0 farthest), the byte its ground level
// (0 highest, 255 lowest). A high snowy range far off, rolling hills, and a valley in front
// where the ground lies low, so the far range stays in view over the near slices.
#include <algorithm>
#include <cmath>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/painters.h"

namespace assets {

namespace {

constexpr int slice_first = 56;  // slice r is drawn in colour 56 + r

double mountains(double x, double r) {
  // Sharp ridges: one minus the distance of the noise from its middle.
  const double n = fractal_noise(x / 60.0, r / 30.0, 5, 3, 6);
  const double ridge = 1.0 - std::abs(n - 0.5) * 2.0;
  return ridge * ridge;
}

}  // namespace

Picture paint_height_field() {
  Picture p;
  // Sky, then what the picture shows as a relief map; from 56 on the depth ramp: dim haze far
  // off, bright snow near by.
  p.palette[0] = {8, 10, 36};
  gradient(p, 1, slice_first - 1, {{20, 20, 60}, {50, 60, 100}});
  gradient(p, slice_first, 255,
           {{50, 56, 100}, {70, 90, 130}, {90, 130, 150}, {160, 190, 205}, {235, 245, 255}});
  for (int r = 0; r < Picture::height; ++r) {
    const double far = std::clamp(1.0 - r / 90.0, 0.0, 1.0);  // the range: rows 0..90
    const double hills = std::exp(-std::pow((r - 110) / 45.0, 2));
    for (int c = 0; c < Picture::width; ++c) {
      const double x = c;  // the picture's columns wrap in the noise, so both edges agree
      const double rolling = fractal_noise(x / 40.0, r / 18.0, 4, 11, 8);
      double height = 1.3 * far * mountains(x, r) + 0.45 * hills * rolling +
                      0.12 * fractal_noise(x / 12.0, r / 6.0, 3, 17);
      height = 0.88 * (1.0 - std::exp(-2.4 * height));  // soft cap: peaks stay pointed
      p.at(c, r) = uint8_t(std::lround(250 - height * 250));
    }
  }
  return p;
}

}  // namespace assets

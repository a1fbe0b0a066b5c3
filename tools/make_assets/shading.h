#pragma once
// The painters' brushes: shapes tested point by point, light on rounded forms, and colour ramps
// quantised with ordered dithering, as a pixel artist shades by hand.
#include <cstdint>

#include "tools/make_assets/picture.h"

namespace assets {

// True inside the ellipse of centre (cx, cy) and radii rx, ry.
bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry);
// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
double segment_distance(double x, double y, double ax, double ay, double bx, double by);
// Light from the upper left on the half-ellipsoid over the ellipse (cx, cy, rx, ry): 0..1
// inside, -1 outside; `ambient` is the darkest a lit face gets.
double dome_light(double x, double y, double cx, double cy, double rx, double ry,
                  double ambient = 0.0);
// 4x4 ordered-dither threshold of pixel (x, y), in [0, 1).
double bayer(int x, int y);
// Entry of the ramp for shade t (0 its first, 1 its last), dithered between its two nearest
// entries by the pixel's place.
uint8_t dither(Ramp ramp, double t, int x, int y);
// Smooth 0..1 step of t between edge0 and edge1.
double smoothstep(double edge0, double edge1, double t);

}  // namespace assets

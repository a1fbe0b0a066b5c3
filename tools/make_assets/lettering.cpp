/*
 * Turns a picture point into a letter number and a place within that letter's design, then widens
 * the same test to a disc of whole-pixel offsets.
 */
#include "tools/make_assets/lettering.h"

#include <cmath>

#include "tools/make_assets/glyph_designs.h"
#include "tools/make_assets/picture.h"

namespace assets {

bool Lettering::ink(double x, double y) const {
  const double pitch = 5 * cell_w + gap;
  const double left = Picture::width / 2.0 - (double(text.size()) * pitch - gap) / 2;
  // Floor keeps a point just left of the text at -1; a cast would make -0.5 letter 0.
  const double k = std::floor((x - left) / pitch);
  if (k < 0 || k >= double(text.size())) return false;
  const double u = (x - left - k * pitch) / cell_w;
  return u < 5 && design_ink(design_of(text[size_t(k)]), u, (y - top) / cell_h);
}

bool Lettering::near(double x, double y, double reach) const {
  const int r = int(std::ceil(reach));
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= reach * reach && ink(x + dx, y + dy)) return true;
  return false;
}

}  // namespace assets

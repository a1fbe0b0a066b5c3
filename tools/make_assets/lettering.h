#pragma once
// Words painted large in the font's own letter designs, for the pictures that carry a name.
#include <string>

namespace assets {

// A line of capitals in cells of cell_w x cell_h pixels, `gap` pixels between letters, centred
// on the picture's middle column with its top at row `top`.
struct Lettering {
  std::string text;
  double cell_w, cell_h, gap, top;

  double height() const { return 7 * cell_h; }
  bool ink(double x, double y) const;
  // Whether ink lies within `reach` pixels of (x, y): the letters grown into their outline.
  bool near(double x, double y, double reach) const;
};

}  // namespace assets

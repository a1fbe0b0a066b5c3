#pragma once
// The font's letter shapes: 55 designs of 5 by 7 cells, in the show's character order.
#include <array>

namespace assets {

using GlyphDesign = std::array<const char*, 7>;  // '#' is ink
extern const std::array<GlyphDesign, 55> glyph_designs;

// Whether the point (u, v), in cells of the design (0..5 across, 0..7 down), is ink: stroke
// ends and curves with their outer corners cut, the corners of an L left square, and the inner
// corners of diagonal steps filled, so that slanted strokes run smooth instead of in stairs.
bool design_ink(const GlyphDesign& d, double u, double v);
// The design of an upper-case letter A-Z or a digit.
const GlyphDesign& design_of(char c);

}  // namespace assets

#pragma once
// The font's letter shapes: 55 designs of 5 by 7 cells, in the show's character order.
#include <array>

namespace assets {

using GlyphDesign = std::array<const char*, 7>;  // '#' is ink
extern const std::array<GlyphDesign, 55> glyph_designs;

}  // namespace assets

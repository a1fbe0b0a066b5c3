#pragma once
// The show's bitmap font file: glyph edge, 16 colours for entries 240-255, run-length pixels.
#include <array>
#include <cstdint>
#include <vector>

namespace assets {

constexpr int glyph_edge = 32, glyph_count = 55;
// One glyph as font colours 0..15, row after row.
using Glyph = std::array<uint8_t, glyph_edge * glyph_edge>;

// The 55 glyphs drawn from their designs: shaded ink, a dark outline, background colour 0.
std::vector<Glyph> draw_glyphs();
// The file: edge, 48 colour bytes (6-bit), runs of up to 15 pixels across glyph boundaries.
std::vector<uint8_t> font_file(const std::vector<Glyph>& glyphs);

}  // namespace assets

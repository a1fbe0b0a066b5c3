/*
 * Turns the letter designs into shaded, outlined 32 by 32 glyphs and packs them into the bytes of
 * a font file. draw_glyphs renders the designs in table order, and font_file takes the result, so
 * a glyph's place in the file is its design's place in the table. Pixels hold font colours 0 to
 * 15, which the packing relies on to fit a colour into half a byte.
 */
#include "tools/make_assets/font_writer.h"

#include <algorithm>

#include "tools/make_assets/glyph_designs.h"

namespace assets {

namespace {

constexpr int cell_w = 5, cell_h = 4;  // 5x7 design cells on the 32x32 glyph
// The design covers columns 3 to 27 and rows 2 to 29, which leaves room around it for the
// one-pixel outline.
constexpr int left = 3, top = 2;
constexpr uint8_t background = 0, outline = 1, ink_dark = 2, ink_bright = 15;

// Colour 0 black like the title picture's entry 0, so a word's box reads as a black band;
// 1 a deep blue outline; 2..15 the ink from deep red at the foot to pale gold at the top.
constexpr std::array<std::array<uint8_t, 3>, 16> font_colours = {{
    {0, 0, 0},
    {6, 4, 22},
    {38, 6, 4},
    {44, 10, 4},
    {50, 14, 4},
    {54, 19, 4},
    {58, 24, 5},
    {61, 30, 6},
    {63, 36, 8},
    {63, 41, 11},
    {63, 46, 15},
    {63, 50, 20},
    {63, 54, 26},
    {63, 57, 33},
    {63, 60, 42},
    {63, 63, 54},
}};

Glyph draw(const GlyphDesign& d) {
  Glyph g{};
  // Ink is worked out for the whole glyph first, since the outline test looks at pixels to the
  // right and below as well.
  std::array<bool, glyph_edge * glyph_edge> inked{};
  for (int y = 0; y < glyph_edge; ++y)
    for (int x = 0; x < glyph_edge; ++x)
      inked[size_t(y * glyph_edge + x)] =
          design_ink(d, (x + 0.5 - left) / cell_w, (y + 0.5 - top) / cell_h);
  for (int y = 0; y < glyph_edge; ++y) {
    for (int x = 0; x < glyph_edge; ++x) {
      uint8_t c = background;
      if (inked[size_t(y * glyph_edge + x)]) {
        // Row 2 gives 15, row 16 gives 15 - 182 / 27 = 9, and row 29 gives 2.
        const int shade = ink_bright - (y - top) * (ink_bright - ink_dark) / (7 * cell_h - 1);
        c = uint8_t(std::clamp(shade, int(ink_dark), int(ink_bright)));
      } else {
        // A pixel without ink becomes outline if any of its eight neighbours, diagonals included,
        // has ink.
        for (int ny = y - 1; ny <= y + 1; ++ny)
          for (int nx = x - 1; nx <= x + 1; ++nx)
            if (nx >= 0 && ny >= 0 && nx < glyph_edge && ny < glyph_edge &&
                inked[size_t(ny * glyph_edge + nx)])
              c = outline;
      }
      g[size_t(y * glyph_edge + x)] = c;
    }
  }
  return g;
}

}  // namespace

std::vector<Glyph> draw_glyphs() {
  std::vector<Glyph> glyphs;
  for (const GlyphDesign& d : glyph_designs) glyphs.push_back(draw(d));
  return glyphs;
}

std::vector<uint8_t> font_file(const std::vector<Glyph>& glyphs) {
  std::vector<uint8_t> f = {uint8_t(glyph_edge)};
  for (const auto& c : font_colours) f.insert(f.end(), c.begin(), c.end());
  std::vector<uint8_t> pixels;
  for (const Glyph& g : glyphs) pixels.insert(pixels.end(), g.begin(), g.end());
  for (size_t i = 0; i < pixels.size();) {
    size_t n = 1;
    while (n < 15 && i + n < pixels.size() && pixels[i + n] == pixels[i]) ++n;
    // The run length goes in the high four bits, hence the limit of 15: 40 background pixels
    // become F0h, F0h, A0h.
    f.push_back(uint8_t(n << 4 | pixels[i]));
    i += n;
  }
  return f;
}

}  // namespace assets

// Text mode from text memory: glyph cells, attributes through the attribute controller, blink,
// the cursor and the ninth column of the line-drawing characters.
#include <gtest/gtest.h>

#include "pc/rom_fonts.h"
#include "tests/support/vga_card.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using test_support::VgaCard;

constexpr uint32_t text_window = 0x18000;  // B8000h in the video window
constexpr int cell_w = 9, cell_h = 16;

// Colours of the standard text palette (attribute index to the EGA colours in the DAC).
constexpr Rgb black{0, 0, 0}, blue{0, 0, 0xAA}, light_grey{0xAA, 0xAA, 0xAA}, brown{0xAA, 0x55, 0},
    yellow{0xFF, 0xFF, 0x55}, white{0xFF, 0xFF, 0xFF};

struct TextCard : VgaCard {
  TextCard() { vga.bios_set_mode(0x03); }
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    vga.write(text_window + uint32_t(row * 80 + col) * 2, ch);
    vga.write(text_window + uint32_t(row * 80 + col) * 2 + 1, attr);
  }
  // The frame that ends at retrace `number`, counted from power-on.
  pc::FrameImage frame(uint64_t number) {
    while (frames.size() <= number) next_retrace();
    pc::FrameImage image;
    vga.render(image);
    return image;
  }
};

Rgb dot(const pc::FrameImage& image, int x, int line) {
  const uint8_t* c = image.colour(image.index(x, line));
  return {c[0], c[1], c[2]};
}

// The dots of one scan line of a cell, as foreground (1) or not.
std::vector<int> cell_line(const pc::FrameImage& image, int row, int col, int scan, Rgb fg) {
  std::vector<int> dots;
  for (int d = 0; d < cell_w; ++d)
    dots.push_back(dot(image, col * cell_w + d, row * cell_h + scan) == fg);
  return dots;
}

std::vector<int> glyph_line(uint8_t ch, int scan, int ninth) {
  std::vector<int> dots;
  for (int d = 0; d < 8; ++d)
    dots.push_back((pc::rom_font_8x16[ch * 16u + unsigned(scan)] >> (7 - d)) & 1);
  dots.push_back(ninth);
  return dots;
}

TEST(TextMode, ModeSetClearsToBlanksAndShows720By400) {
  TextCard card;
  card.vga.write(text_window, 'X');
  card.vga.bios_set_mode(0x03);
  EXPECT_EQ(card.vga.read(text_window), ' ');
  EXPECT_EQ(card.vga.read(text_window + 1), 0x07);
  card.set(0x3D4, 0x0A, 0x20);  // no cursor
  const pc::FrameImage image = card.frame(1);
  EXPECT_EQ(image.width, 720);
  for (int line = 0; line < pc::FrameImage::height; line += 7)
    for (int x = 0; x < image.width; x += 5) ASSERT_EQ(dot(image, x, line), black);
}

TEST(TextMode, CellShowsItsGlyphInTheAttributesColours) {
  TextCard card;
  card.put(3, 10, 'A', 0x1E);    // yellow on blue
  card.put(24, 79, 0x03, 0x06);  // a heart, brown on black, in the last cell
  const pc::FrameImage image = card.frame(1);
  for (int scan = 0; scan < cell_h; ++scan) {
    EXPECT_EQ(cell_line(image, 3, 10, scan, yellow), glyph_line('A', scan, 0)) << scan;
    EXPECT_EQ(cell_line(image, 24, 79, scan, brown), glyph_line(0x03, scan, 0)) << scan;
  }
  EXPECT_EQ(dot(image, 10 * cell_w + 8, 3 * cell_h), blue);  // background in the cell
  EXPECT_EQ(dot(image, 11 * cell_w, 3 * cell_h), black);     // and the blank next to it
}

TEST(TextMode, ColoursGoThroughTheAttributeControllersPalette) {
  TextCard card;
  card.put(0, 0, 0xDB, 0x0E);  // a full block in colour 14
  card.vga.in(0x3DA);          // attribute flip-flop to the index
  card.vga.out(0x3C0, 0x0E);
  card.vga.out(0x3C0, 0x07);  // colour 14 shows DAC entry 7
  EXPECT_EQ(dot(card.frame(1), 2, 2), light_grey);
}

TEST(TextMode, NinthColumnRepeatsTheEighthForLineDrawingOnly) {
  struct Case {
    uint8_t ch;
    bool line_graphics;
    int ninth;
  };
  for (const Case& c : {Case{0xC4, true, 1}, Case{0xDB, true, 1}, Case{0xB3, true, 0},
                        Case{0xDB, false, 0}, Case{'_', true, 0}}) {
    TextCard card;
    if (!c.line_graphics) {
      card.vga.in(0x3DA);
      card.vga.out(0x3C0, 0x10);
      card.vga.out(0x3C0, uint8_t(card.vga.atc[0x10] & ~0x04));
    }
    card.put(5, 5, c.ch, 0x0F);
    const pc::FrameImage image = card.frame(1);
    for (int scan = 0; scan < cell_h; ++scan) {
      const uint8_t bits = pc::rom_font_8x16[c.ch * 16u + unsigned(scan)];
      EXPECT_EQ(cell_line(image, 5, 5, scan, white), glyph_line(c.ch, scan, c.ninth ? bits & 1 : 0))
          << int(c.ch) << " " << scan;
    }
  }
}

TEST(TextMode, BlinkingCharactersShowSixteenFramesAndHideSixteen) {
  TextCard card;
  card.put(0, 0, 0xDB, 0x9F);  // blinking white on bright blue: the background loses bit 3
  card.put(0, 1, 0xDB, 0x1F);  // not blinking
  for (const uint64_t f : {0u, 15u, 16u, 31u, 32u}) {
    const pc::FrameImage image = card.frame(f);
    const bool shown = f % 32 < 16;
    EXPECT_EQ(dot(image, 3, 3), shown ? white : blue) << f;
    EXPECT_EQ(dot(image, cell_w + 3, 3), white) << f;
  }
  // With blinking off, bit 7 makes the background bright instead.
  card.vga.in(0x3DA);
  card.vga.out(0x3C0, 0x10);
  card.vga.out(0x3C0, uint8_t(card.vga.atc[0x10] & ~0x08));
  card.put(0, 0, ' ', 0x90);
  EXPECT_EQ(dot(card.frame(20), 3, 3), (Rgb{0x55, 0x55, 0xFF}));
}

TEST(TextMode, CursorCoversItsScanLinesAndBlinksEveryEightFrames) {
  TextCard card;
  card.put(2, 4, ' ', 0x07);
  card.set(0x3D4, 0x0E, 0);
  card.set(0x3D4, 0x0F, 2 * 80 + 4);
  const pc::FrameImage on = card.frame(0);
  for (int scan = 0; scan < cell_h; ++scan) {
    const bool cursor_line = scan == 13 || scan == 14;  // the BIOS's 0Dh-0Eh
    EXPECT_EQ(dot(on, 4 * cell_w + 4, 2 * cell_h + scan), cursor_line ? light_grey : black) << scan;
  }
  EXPECT_EQ(dot(on, 4 * cell_w + 8, 2 * cell_h + 13), light_grey);  // all nine dots
  EXPECT_EQ(dot(card.frame(8), 4 * cell_w + 4, 2 * cell_h + 13), black);
  EXPECT_EQ(dot(card.frame(16), 4 * cell_w + 4, 2 * cell_h + 13), light_grey);
  card.set(0x3D4, 0x0A, 0x2D);  // cursor off
  EXPECT_EQ(dot(card.frame(32), 4 * cell_w + 4, 2 * cell_h + 13), black);
  card.set(0x3D4, 0x0A, 0x0F);  // start past the end: none either
  EXPECT_EQ(dot(card.frame(48), 4 * cell_w + 4, 2 * cell_h + 14), black);
}

TEST(TextMode, StartAddressScrollsByCells) {
  TextCard card;
  card.put(1, 0, 0xDB, 0x0F);
  card.set(0x3D4, 0x0D, 80);  // the display starts one row further on
  card.set(0x3D4, 0x0A, 0x20);
  EXPECT_EQ(dot(card.frame(2), 1, 1), white);
}

}  // namespace

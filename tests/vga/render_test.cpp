// The renderer: registers and planes to 320 x 400 pixels and their colours, for the linear and
// unchained layouts.
#include <gtest/gtest.h>

#include "tests/support/vga_card.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using test_support::VgaCard;

Rgb pixel(const pc::FrameImage& image, int x, int line) {
  const uint8_t* p = image.colour(image.index(x, line));
  return {p[0], p[1], p[2]};
}

void set_colour(VgaCard& card, uint8_t index, Rgb rgb) {
  card.vga.out(0x3C8, index);
  for (uint8_t c : rgb) card.vga.out(0x3C9, c);
}

// The frame that ends at the next retrace, shown with the registers as they are.
pc::FrameImage render_next_frame(VgaCard& card) {
  card.next_retrace();
  pc::FrameImage image;
  card.vga.render(image);
  return image;
}

constexpr Rgb black{0, 0, 0};

TEST(VgaRender, DacComponentsWidenToEightBits) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  set_colour(card, 1, {0x3F, 0x20, 0x01});
  card.vga.write(0, 1);
  EXPECT_EQ(pixel(render_next_frame(card), 0, 0), (Rgb{0xFF, 0x82, 0x04}));
}

TEST(VgaRender, Mode13hShowsEachLinearRowOnTwoScanLines) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  set_colour(card, 200, {0x3F, 0x00, 0x00});
  set_colour(card, 201, {0x00, 0x3F, 0x00});
  card.vga.write(320 * 10 + 7, 200);
  card.vga.write(320 * 199 + 319, 201);
  const pc::FrameImage image = render_next_frame(card);
  EXPECT_EQ(pixel(image, 7, 20), (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(pixel(image, 7, 21), (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(pixel(image, 7, 22), black);
  EXPECT_EQ(pixel(image, 6, 20), black);
  EXPECT_EQ(pixel(image, 8, 20), black);
  EXPECT_EQ(pixel(image, 319, 399), (Rgb{0, 0xFF, 0}));
}

TEST(VgaRender, Mode13hStartAddressCountsFourPixels) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  set_colour(card, 9, {0x3F, 0x3F, 0x3F});
  card.vga.write(320 * 2 + 100, 9);
  card.set(0x3D4, 0x0D, 81);  // one line and four pixels further on
  const pc::FrameImage image = render_next_frame(card);
  EXPECT_EQ(pixel(image, 96, 2), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(pixel(image, 96, 3), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(VgaRender, MaxScanLineStretchesTheLinearRows) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  set_colour(card, 3, {0x00, 0x00, 0x3F});
  card.vga.write(320 * 1 + 5, 3);
  card.set(0x3D4, 0x09, 19);  // twenty scan lines a row, no scan doubling
  const pc::FrameImage image = render_next_frame(card);
  EXPECT_EQ(pixel(image, 5, 19), black);
  EXPECT_EQ(pixel(image, 5, 20), (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(pixel(image, 5, 39), (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(pixel(image, 5, 40), black);
}

TEST(VgaRender, ScanDoublingShowsEachRowTwiceAsOften) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  set_colour(card, 3, {0x00, 0x00, 0x3F});
  card.vga.write(320 * 1, 3);
  card.set(0x3D4, 0x09, 0x81);  // two scan lines, doubled
  const pc::FrameImage image = render_next_frame(card);
  EXPECT_EQ(pixel(image, 0, 3), black);
  EXPECT_EQ(pixel(image, 0, 4), (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(pixel(image, 0, 7), (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(pixel(image, 0, 8), black);
}

// Writes one byte into a single plane while unchained.
void put_plane_byte(VgaCard& card, int plane, uint16_t offset, uint8_t value) {
  card.set(0x3C4, 0x02, uint8_t(1 << plane));
  card.vga.write(offset, value);
}

TEST(VgaRender, UnchainedColumnXIsPlaneXMod4AtStartPlus80RowsPlusXDiv4) {
  VgaCard card;
  card.unchained_320x400();
  set_colour(card, 40, {0x10, 0x20, 0x30});
  set_colour(card, 41, {0x30, 0x20, 0x10});
  constexpr uint16_t start = 16000;
  put_plane_byte(card, 2, start + 80 * 0 + 1, 40);     // x = 6, row 0
  put_plane_byte(card, 3, start + 80 * 399 + 79, 41);  // x = 319, row 399
  put_plane_byte(card, 2, 80 * 0 + 1, 41);             // above the view
  card.set(0x3D4, 0x0C, start >> 8);
  card.set(0x3D4, 0x0D, start & 0xFF);
  const pc::FrameImage image = render_next_frame(card);
  EXPECT_EQ(pixel(image, 6, 0), (Rgb{0x41, 0x82, 0xC3}));
  EXPECT_EQ(pixel(image, 6, 1), black);
  EXPECT_EQ(pixel(image, 5, 0), black);
  EXPECT_EQ(pixel(image, 7, 0), black);
  EXPECT_EQ(pixel(image, 319, 399), (Rgb{0xC3, 0x82, 0x41}));
}

TEST(VgaRender, UnchainedMaxScanLine7ShowsFiftyRowsOfEightLines) {
  VgaCard card;
  card.unchained_320x400();
  set_colour(card, 40, {0x3F, 0x00, 0x3F});
  card.set(0x3C4, 0x02, 0x0F);
  card.vga.write(4000 + 80 * 2 + 3, 40);  // x = 12..15 of row 2 of the page at 4000
  card.set(0x3D4, 0x0C, 4000 >> 8);
  card.set(0x3D4, 0x0D, 4000 & 0xFF);
  card.set(0x3D4, 0x09, 7);
  const pc::FrameImage image = render_next_frame(card);
  for (int x : {12, 15})
    for (int line : {16, 23}) EXPECT_EQ(pixel(image, x, line), (Rgb{0xFF, 0, 0xFF}));
  EXPECT_EQ(pixel(image, 12, 15), black);
  EXPECT_EQ(pixel(image, 12, 24), black);
  EXPECT_EQ(pixel(image, 16, 16), black);
}

// Each addressing mode reads character n of a row from plane offset (counter << shift), the
// counter wrapping at 64 KiB: rows that stay inside the planes and rows that wrap them show
// the same rule, pixel x from plane x mod 4.
TEST(VgaRender, EveryAddressingModeReadsThePlanesAsTheCounterWraps) {
  struct Mode {
    const char* name;
    uint8_t underline, mode_control;  // CRTC 14h, 17h
    int shift;
    uint16_t start;
  };
  const Mode modes[] = {{"doubleword", 0x40, 0xA3, 2, 0x3F00},
                        {"word", 0x00, 0xA3, 1, 0x7E00},
                        {"byte", 0x00, 0xE3, 0, 0xFC00},
                        {"doubleword from 0", 0x40, 0xA3, 2, 0}};
  for (const Mode& m : modes) {
    VgaCard card;
    card.unchained_320x400();
    for (int plane = 0; plane < 4; ++plane) {
      card.set(0x3C4, 0x02, uint8_t(1 << plane));
      for (uint32_t off = 0; off < 0x10000; ++off)
        card.vga.write(off, uint8_t(off * 7 + off / 256 + 61 * plane));
    }
    card.set(0x3D4, 0x09, 0x01);  // two scan lines a row
    card.set(0x3D4, 0x13, 40);    // 80 characters from row to row
    card.set(0x3D4, 0x14, m.underline);
    card.set(0x3D4, 0x17, m.mode_control);
    card.set(0x3D4, 0x0C, uint8_t(m.start >> 8));
    card.set(0x3D4, 0x0D, uint8_t(m.start));
    const pc::FrameImage image = render_next_frame(card);
    for (int line = 0; line < pc::FrameImage::height; ++line)
      for (int x = 0; x < 320; ++x) {
        const uint16_t counter = uint16_t(m.start + line / 2 * 80 + x / 4);
        ASSERT_EQ(image.index(x, line), card.vga.plane_byte(x % 4, uint16_t(counter << m.shift)))
            << m.name << " x " << x << " line " << line;
      }
  }
}

// A program sets the start address right after a retrace and means it for the frame that
// follows: each frame shows the start address as it stands at the retrace that ends it.
TEST(VgaRender, ShowsTheStartAddressWrittenDuringTheFrame) {
  VgaCard card;
  card.unchained_320x400();
  set_colour(card, 40, {0x3F, 0x3F, 0x3F});
  card.set(0x3C4, 0x02, 0x01);
  card.vga.write(80, 40);  // row 1 from start 0, row 0 from start 80
  pc::FrameImage image;
  card.next_retrace();
  card.vga.render(image);
  EXPECT_EQ(pixel(image, 0, 1), (Rgb{0xFF, 0xFF, 0xFF}));
  card.set(0x3D4, 0x0D, 80);  // written during frame 1
  card.next_retrace();
  card.vga.render(image);
  EXPECT_EQ(pixel(image, 0, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(card.frames.back().start, 80);
}

TEST(VgaRender, BlankedDisplayIsBlackInEveryMode) {
  for (const uint8_t mode : {0x13, 0x03}) {
    VgaCard card;
    card.vga.bios_set_mode(mode);
    card.vga.write(0x18000, 'A');  // text memory, or nothing in mode 13h
    card.vga.write(0, 15);
    card.set(0x3C4, 0x01, uint8_t(card.vga.seq[0x01] | 0x20));
    const pc::FrameImage image = render_next_frame(card);
    EXPECT_EQ(image.width, mode == 0x13 ? 320 : 720);
    for (int line = 0; line < pc::FrameImage::height; ++line)
      for (int x = 0; x < image.width; ++x) ASSERT_EQ(pixel(image, x, line), black) << int(mode);
  }
}

}  // namespace

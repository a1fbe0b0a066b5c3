// The font loader and the text strip on small hand-made fonts.
#include "gfx/font.h"

#include <gtest/gtest.h>

#include "tests/gfx/gfx_fixture.h"

namespace {

using gfx_test::append;
using gfx_test::Bytes;

// Colours: entry 240 + i is (i, 2i, 63 - i).
Bytes font_head(uint8_t s) {
  // The braces make a vector of one element holding s; parentheses would make s zero bytes.
  Bytes f = {s};
  // Forty-eight colour bytes follow the size byte, so the runs start at file offset 49.
  for (uint8_t i = 0; i < 16; ++i) append(f, Bytes{i, uint8_t(2 * i), uint8_t(63 - i)});
  return f;
}

// Runs giving `n` pixels of colour c.
void append_pixels(Bytes& f, int n, uint8_t c) {
  // A run byte has its count in the high four bits and its colour in the low four, so one run
  // holds at most 15 pixels. With n = 32 this gives counts 15, 15 and 2, three bytes per row.
  for (; n > 0; n -= std::min(n, 15)) f.push_back(uint8_t(std::min(n, 15) << 4 | c));
}

// A 32-pixel font whose glyph g has row y in colour (g + y) mod 16.
Bytes striped_font() {
  // Every glyph takes 32 rows of 3 bytes, 96 in all, which the truncation test uses to choose its
  // cut.
  Bytes f = font_head(32);
  for (int g = 0; g < 55; ++g)
    for (int y = 0; y < 32; ++y) append_pixels(f, 32, uint8_t((g + y) % 16));
  return f;
}

// Each test gets a fresh machine and a glyph buffer filled with a marker. The member t is
// constructed before the constructor's body runs, so the machine is there when the buffer is
// allocated.
class Font : public ::testing::Test {
 protected:
  Font() {
    // Sized for the largest glyph size accepted, so a test may load a font of any smaller size
    // into it.
    glyph_buffer = pc::farmalloc(font_buffer_size(32));
    // A loaded pixel is F0h plus its colour, so EEh can't be taken for one and shows the bytes
    // that were not written.
    pc::far_memset(glyph_buffer, 0xEE, font_buffer_size(32));
  }
  // The checks in here run for refused files too. They have to be EXPECT, as a fatal ASSERT can't
  // be used in a function that returns a value.
  int16_t load(const Bytes& file) {
    t.write_file("font.ff2", file);
    // Measured after the glyph buffer was allocated, so only what load_font itself takes and gives
    // back counts.
    const uint32_t free_before = t.machine().heap.free_bytes();
    const int16_t result = load_font("font.ff2", glyph_buffer);
    EXPECT_EQ(t.machine().heap.free_bytes(), free_before) << "the temporary buffer is freed";
    EXPECT_EQ(t.machine().dos.open_files(), 0) << "the file is closed";
    return result;
  }
  uint8_t glyph_byte(uint16_t i) const { return glyph_buffer[i]; }
  gfx_test::Loader t;
};

TEST_F(Font, BufferSizeAndGlyphOffsets) {
  EXPECT_EQ(font_buffer_size(32), 56322);
  ASSERT_EQ(load(striped_font()), 0);
  for (int k = 0; k < 55; ++k) EXPECT_EQ(glyph_offset[k], k * 1024 + 1);
  EXPECT_EQ(glyph_offset[54], 55297);
  EXPECT_EQ(glyph_byte(0), 32);
  // Glyph 3, row 5, last column: the offset is 3073 + 160 + 31 = 3264 and the colour (3 + 5) mod
  // 16 = 8.
  EXPECT_EQ(glyph_byte(uint16_t(glyph_offset[3] + 5 * 32 + 31)), 0xF0 + 8);
  EXPECT_EQ(glyph_byte(56321), 0xEE) << "the spare byte is not written";
  for (uint8_t i = 0; i < 16; ++i)
    EXPECT_EQ(t.dac.entries[240 + i], (std::array<uint8_t, 3>{i, uint8_t(2 * i), uint8_t(63 - i)}));
  EXPECT_EQ(t.dac.entries[239][0], gfx_test::DacRecorder::untouched);
}

TEST_F(Font, RunBytesAndTheCutAtTheLastGlyphByte) {
  Bytes f = font_head(1);  // 55 pixels in all
  // Three pixels of colour 10, then a run with a count of zero.
  append(f, Bytes{0x3A, 0x05});
  // These fill bytes 4 to 48; with the first three that makes 48 of the 55 pixels.
  append_pixels(f, 45, 1);
  f.push_back(0xF2);  // 15 pixels, of which 7 are wanted
  ASSERT_EQ(load(f), 0);
  for (uint16_t i = 1; i <= 3; ++i) EXPECT_EQ(glyph_byte(i), 0xFA);
  EXPECT_EQ(glyph_byte(4), 0xF1) << "05h gave no pixel";
  EXPECT_EQ(glyph_byte(48), 0xF1);
  EXPECT_EQ(glyph_byte(49), 0xF2);
  EXPECT_EQ(glyph_byte(55), 0xF2);
  EXPECT_EQ(glyph_byte(56), 0xEE);
  EXPECT_EQ(glyph_offset[54], 55);
}

TEST_F(Font, RejectedSizesLeaveOnlyByteZero) {
  // 80h and FFh would be negative as signed bytes, so a signed comparison with 32 alone would let
  // them through.
  for (const uint8_t s : {uint8_t(0), uint8_t(33), uint8_t(0x80), uint8_t(0xFF)}) {
    SCOPED_TRACE(int(s));
    // Apart from its size byte the file is whole, so nothing else can cause the refusal.
    Bytes f = striped_font();
    f[0] = s;
    EXPECT_EQ(load(f), -1);
    EXPECT_EQ(t.last_refusal().reason, "its glyph size is not 1 to 32");
    EXPECT_EQ(glyph_byte(0), s);
    EXPECT_EQ(glyph_byte(1), 0xEE);
    EXPECT_TRUE(t.dac.all_untouched());
  }
}

TEST_F(Font, TruncatedFiles) {
  const Bytes whole = striped_font();
  // Before the colours are complete: -1, only byte 0 written.
  EXPECT_EQ(load(Bytes(whole.begin(), whole.begin() + 48)), -1);
  EXPECT_EQ(t.last_refusal().reason, "the file ends inside its 16 colours");
  EXPECT_EQ(glyph_byte(0), 32);
  EXPECT_EQ(glyph_byte(1), 0xEE);
  EXPECT_TRUE(t.dac.all_untouched());
  // Both refusals have to come before the cut font below, whose pixels overwrite the markers.
  EXPECT_EQ(load(Bytes{}), -1);
  EXPECT_EQ(t.last_refusal().reason, "the file is empty");
  // Runs end inside glyph 1: -1, the colours and the pixels so far are in, the rest is colour 0.
  const Bytes cut(whole.begin(), whole.begin() + 49 + 96 + 10);  // glyph 0, 10 runs of glyph 1
  // Ten runs are three whole rows and the first 15 pixels of row 3, hence colour 4 at the start of
  // row 3 and colour 0 from row 4 on.
  EXPECT_EQ(load(cut), -1);
  EXPECT_EQ(t.last_refusal().reason, "its runs end before the 55 glyphs are whole");
  EXPECT_EQ(t.dac.entries[255][2], 48);
  EXPECT_EQ(glyph_byte(1), 0xF0);
  EXPECT_EQ(glyph_byte(uint16_t(1024 + 1 + 3 * 32)), 0xF0 + 4) << "glyph 1, row 3";
  EXPECT_EQ(glyph_byte(uint16_t(1024 + 1 + 4 * 32)), 0xF0) << "missing from here";
  EXPECT_EQ(glyph_byte(56320), 0xF0);
  EXPECT_EQ(glyph_offset[54], 55297);
}

// Font's constructor has already run when this one starts, so the glyph buffer exists before the
// font is loaded into it.
class TextStrip : public Font {
 protected:
  TextStrip() {
    // The strip is 160 bytes wide and 36 rows high: five cells of 32 pixels across, with four rows
    // below the glyphs.
    text_strip = pc::farmalloc(5760);
    pc::far_memset(text_strip, 0xEE, 5760);
    EXPECT_EQ(load(striped_font()), 0);
  }
  uint8_t strip(int x, int y) const { return text_strip[uint16_t(160 * y + x)]; }
  // The strip's cell i holds glyph g (-1: blank).
  void expect_cell(int i, int g) const {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(strip(32 * i + x, y), g < 0 ? 0 : 0xF0 + (g + y) % 16)
            << "cell " << i << " x " << x << " y " << y;
  }
};

TEST_F(TextStrip, WordFillsItsCellsAndClearsTheRest) {
  lay_out_word("BAI  ");
  expect_cell(0, 1);
  expect_cell(1, 0);
  expect_cell(2, 8);
  expect_cell(3, -1);
  expect_cell(4, -1);
  for (int y = 32; y < 36; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_EQ(strip(x, y), 0);
}

TEST_F(TextStrip, CharacterTable) {
  struct Case {
    char c;
    int glyph;
  };
  // A character without a glyph leaves its cell blank; lower-case letters are among them.
  const Case cases[] = {{'Z', 25}, {'\x8F', 26}, {'\x8E', 27}, {'\x99', 28}, {'0', 29}, {'9', 38},
                        {'!', 39}, {'\\', 50},   {'>', 54},    {'\0', -1},   {'a', -1}, {'#', -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(uint8_t(c.c)));
    // The array has exactly five characters and no terminator, so lay_out_word must go by the
    // count of five.
    const char word[5] = {'A', c.c, 'A', c.c, 'A'};
    lay_out_word(word);
    expect_cell(0, 0);
    expect_cell(1, c.glyph);
    expect_cell(3, c.glyph);
    expect_cell(4, 0);  // a NUL does not end the word
  }
}

}  // namespace

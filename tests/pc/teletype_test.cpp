// The BIOS teletype: text memory and the cursor in mode 03h, 8x8 glyphs in mode 13h, and the
// DOS console that goes through it.
#include <gtest/gtest.h>

#include <string>

#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/rom_fonts.h"

namespace {

constexpr uint32_t text_memory = 0xB8000, screen = 0xA0000;

struct Teletype {
  pc::Machine machine;
  void type(const std::string& s, uint8_t colour = 7) {
    for (const char c : s) machine.bios.teletype(uint8_t(c), colour);
  }
  uint8_t ch(int row, int col) { return machine.memory.read8(cell(row, col)); }
  uint8_t attr(int row, int col) { return machine.memory.read8(cell(row, col) + 1); }
  std::string row_text(int row, int cols) {
    std::string s;
    for (int c = 0; c < cols; ++c) s += char(ch(row, c));
    return s;
  }
  std::pair<int, int> cursor() {
    return {machine.memory.read8(pc::Bios::cursor_row),
            machine.memory.read8(pc::Bios::cursor_column)};
  }
  uint16_t hardware_cursor() {
    return uint16_t(machine.vga.crtc[0x0E] << 8 | machine.vga.crtc[0x0F]);
  }
  static uint32_t cell(int row, int col) { return text_memory + uint32_t(row * 80 + col) * 2; }
};

TEST(Teletype, ControlsMoveTheCursorAndTheHardwareCursorFollows) {
  struct Case {
    std::string typed;
    std::string row0, row1;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"ab", "ab  ", "    ", {0, 2}},
      {"ab\r", "ab  ", "    ", {0, 0}},
      {"ab\rc", "cb  ", "    ", {0, 1}},
      {"ab\nc", "ab  ", "  c ", {1, 3}},  // a line feed alone keeps the column
      {"ab\r\nc", "ab  ", "c   ", {1, 1}},
      {"ab\bc", "ac  ", "    ", {0, 2}},
      {"\b\ba", "a   ", "    ", {0, 1}},  // a backspace stops at column 0
      {"a\ab", "ab  ", "    ", {0, 2}},   // the bell shows nothing and does not move
  };
  for (const Case& c : cases) {
    Teletype t;
    t.type(c.typed);
    EXPECT_EQ(t.row_text(0, 4), c.row0) << c.typed;
    EXPECT_EQ(t.row_text(1, 4), c.row1) << c.typed;
    EXPECT_EQ(t.cursor(), c.cursor) << c.typed;
    EXPECT_EQ(t.hardware_cursor(), c.cursor.first * 80 + c.cursor.second) << c.typed;
  }
}

TEST(Teletype, WrapsAfterColumn80AndKeepsTheAttribute) {
  Teletype t;
  t.machine.memory.write8(Teletype::cell(0, 79) + 1, 0x1E);
  t.type(std::string(79, '.') + "XY");
  EXPECT_EQ(t.ch(0, 79), 'X');
  EXPECT_EQ(t.attr(0, 79), 0x1E);
  EXPECT_EQ(t.ch(1, 0), 'Y');
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{1, 1}));
}

TEST(Teletype, ScrollsUpALineAfterRow25) {
  Teletype t;
  for (int row = 0; row < 25; ++row)
    t.type(std::string(1, char('A' + row)) + (row < 24 ? "\r\n" : ""));
  t.machine.memory.write8(Teletype::cell(24, 0) + 1, 0x4F);  // under the cursor after the CR
  t.type("\r\n");
  EXPECT_EQ(t.ch(0, 0), 'B');
  EXPECT_EQ(t.ch(23, 0), 'Y');
  EXPECT_EQ(t.ch(24, 0), ' ');
  EXPECT_EQ(t.attr(24, 0), 0x4F);  // the new line is blanks of that attribute
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{24, 0}));
  // Wrapping off the last row scrolls too.
  t.type(std::string(80, 'z'));
  EXPECT_EQ(t.ch(23, 79), 'z');
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{24, 0}));
}

TEST(Teletype, ModeSetsHomeTheCursor) {
  Teletype t;
  t.type("abc\r\n");
  t.machine.bios.set_video_mode(0x03);
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(t.ch(0, 0), ' ');
  t.type("abc");
  t.machine.bios.set_video_mode(0x13);
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{0, 0}));
}

// Mode 13h: 8x8 glyphs in the given colour on colour 0, 40 cells a line.
TEST(Teletype, GraphicsModeDrawsEightByEightGlyphsAndScrollsEightLines) {
  Teletype t;
  t.machine.bios.set_video_mode(0x13);
  t.machine.memory.write8(screen + 9, 0x55);  // row 0, which CR LF only passes
  t.type("\r\n" + std::string(39, ' ') + "!A", 12);
  auto pixel = [&](int x, int y) { return t.machine.memory.read8(screen + uint32_t(y * 320 + x)); };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool on = (pc::rom_font_8x8['!' * 8 + y] << x) & 0x80;
      ASSERT_EQ(pixel(39 * 8 + x, 8 + y), on ? 12 : 0) << x << "," << y;
      ASSERT_EQ(pixel(x, 16 + y), ((pc::rom_font_8x8['A' * 8 + y] << x) & 0x80) ? 12 : 0);
    }
  EXPECT_EQ(pixel(9, 0), 0x55);
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{2, 1}));

  t.type(std::string(23, '\n'));  // from row 2 to row 25: one line up
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{24, 1}));
  for (int y = 0; y < 8; ++y) {
    ASSERT_EQ(pixel(39 * 8 + 2, y), ((pc::rom_font_8x8['!' * 8 + y] << 2) & 0x80) ? 12 : 0);
    ASSERT_EQ(pixel(39 * 8 + 2, 192 + y), 0);
  }
}

// The DOS console: on the screen with CR LF for each line feed, to the front-end as written.
TEST(Teletype, ConsoleOutputGoesToTheScreenAndTheFrontEnd) {
  struct Recorder : pc::HostSink {
    std::string text;
    void console_write(std::string_view s) override { text += s; }
  };
  Teletype t;
  pc::MachineBinding bound(t.machine);
  Recorder host;
  t.machine.set_host(&host);
  pc::cputs("\nHi\n\xC9");
  EXPECT_EQ(host.text, "\nHi\n\xC9");
  EXPECT_EQ(t.row_text(1, 3), "Hi ");
  EXPECT_EQ(t.ch(2, 0), 0xC9);
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{2, 1}));
}

}  // namespace

// The video BIOS's mode set and teletype, over the data area's mode and cursor bytes.
#include "pc/bios.h"
#include "pc/memory_map.h"
#include "pc/rom_fonts.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

// Mode setting and character output share the mode, column count and cursor kept in the data area,
// which carry the state from one call to the next. Output loads the cursor, draws or obeys the
// byte, scrolls if the row has run off the bottom, then stores the cursor back. Text and graphics
// take separate drawing and scrolling paths.
constexpr int text_rows = 25;
constexpr uint32_t text_memory = 0xB8000, graphics_memory = 0xA0000;
constexpr int graphics_pitch = 320, glyph_rows = 8;

}  // namespace

void Bios::set_video_mode(uint8_t mode) {
  if (mode != text_mode && mode != graphics_mode) return;
  vga_->bios_set_mode(mode);
  mem_.write8(video_mode, mode);
  mem_.write16(video_columns, uint16_t(mode == text_mode ? text_columns : graphics_columns));
  mem_.write8(cursor_column, 0);
  mem_.write8(cursor_row, 0);
  move_hardware_cursor(0, 0);
}

void Bios::teletype(uint8_t ch, uint8_t colour) {
  const bool text = mem_.read8(video_mode) == text_mode;
  const int columns = mem_.read16(video_columns);
  int column = mem_.read8(cursor_column), row = mem_.read8(cursor_row);
  switch (ch) {
    case '\r':
      column = 0;
      break;
    case '\n':
      ++row;
      break;
    case '\b':
      if (column > 0) --column;
      break;
    case '\a':  // the bell: no speaker here, and nothing on the screen
      break;
    default:
      if (text)
        put_text_character(row, column, ch);
      else
        draw_graphics_character(row, column, ch, colour);
      if (++column == columns) {
        column = 0;
        ++row;
      }
  }
  if (row == text_rows) {
    if (text)
      scroll_text_up();
    else
      scroll_graphics_up();
    row = text_rows - 1;
  }
  // Stored only after scrolling, because scroll_text_up reads the old column from the data area:
  // after a wrap from column 79 it still finds 79.
  mem_.write8(cursor_column, uint8_t(column));
  mem_.write8(cursor_row, uint8_t(row));
  if (text) move_hardware_cursor(row, column);
}

// Writes only the character byte, so the cell keeps its attribute and teletype's colour has no
// effect in text mode. Row 1, column 2 is cell 82, at B80A4h.
void Bios::put_text_character(int row, int column, uint8_t ch) {
  mem_.write8(text_memory + uint32_t(row * 80 + column) * 2, ch);
}

// The new bottom line is blanks of the attribute found under the cursor, as the BIOS does.
void Bios::scroll_text_up() {
  const uint32_t last_row = text_memory + (text_rows - 1) * 160;
  const uint8_t attribute = mem_.read8(last_row + mem_.read8(cursor_column) * 2u + 1);
  // Ascending order reads each byte before the copy overwrites it.
  for (uint32_t a = text_memory; a < last_row; ++a) mem_.write8(a, mem_.read8(a + 160));
  for (uint32_t a = last_row; a < last_row + 160; a += 2) {
    mem_.write8(a, ' ');
    mem_.write8(a + 1, attribute);
  }
}

void Bios::draw_graphics_character(int row, int column, uint8_t ch, uint8_t colour) {
  for (int y = 0; y < glyph_rows; ++y) {
    const uint8_t bits = rom_font_8x8[size_t(ch) * glyph_rows + size_t(y)];
    const uint32_t line = graphics_memory + uint32_t((row * glyph_rows + y) * graphics_pitch);
    // Bit 7 is the leftmost pixel: 18h colours x = 3 and 4 and writes 0 to the other six, erasing
    // what was there.
    for (int x = 0; x < 8; ++x)
      mem_.write8(line + uint32_t(column * 8 + x), (bits << x) & 0x80 ? colour : 0);
  }
}

void Bios::scroll_graphics_up() {
  constexpr uint32_t screen_end = graphics_memory + 200 * graphics_pitch;
  constexpr uint32_t cell_row = glyph_rows * graphics_pitch;
  for (uint32_t a = graphics_memory; a < screen_end - cell_row; ++a)
    mem_.write8(a, mem_.read8(a + cell_row));
  for (uint32_t a = screen_end - cell_row; a < screen_end; ++a) mem_.write8(a, 0);
}

// The cell index is split over two registers: row 24, column 79 is 1999 (7CFh), stored as 07h and
// CFh.
void Bios::move_hardware_cursor(int row, int column) {
  const uint16_t at = uint16_t(row * 80 + column);
  vga_->crtc[0x0E] = uint8_t(at >> 8);
  vga_->crtc[0x0F] = uint8_t(at);
}

}  // namespace pc

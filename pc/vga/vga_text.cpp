// Text mode's picture: character cells from planes 0 (character) and 1 (attribute), glyphs from
// plane 2, colours through the attribute controller.
//
// Cell n of the character counter is the plane offset n shifted by the addressing mode (word
// addressing in mode 03h: 2n). Display row r begins at the latched start address plus
// r * 2 * offset (CRTC 13h) and its cells are (maximum scan line + 1) scan lines high; scan line
// s of character c is byte 32c + s of plane 2 (character map A at 0), bit 7 the leftmost dot.
// Cells are 9 dots wide (8 with sequencer 01h bit 0 set): the ninth repeats the eighth for the
// line-drawing characters C0h-DFh when the attribute controller's mode (10h) has bit 2 set, and
// is background otherwise.
//
// The attribute byte's low nibble is the foreground, its high nibble the background. With
// blinking on (10h bit 3) the background has three bits and attribute bit 7 makes the
// foreground blink: shown for 16 frames, hidden for 16. The cursor (CRTC 0Ah bit 5 clear) covers
// scan lines 0Ah to 0Bh (bits 0-4) of the cell at CRTC 0Eh/0Fh in the foreground colour,
// shown for 8 frames and hidden for 8; a start past the end shows none.
#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr int columns = 80;
constexpr uint64_t cursor_blink_frames = 8, character_blink_frames = 16;

bool is_line_drawing(uint8_t ch) {
  return ch >= 0xC0 && ch <= 0xDF;
}

}  // namespace

// The colour plane enable masks the 4-bit colour, the palette register gives six bits, and
// the colour select register (14h) the top two (and bits 4-5 too when 10h bit 7 asks for it).
uint8_t Vga::attribute_colour(uint8_t colour) const {
  const uint8_t p = palette_register(colour & colour_plane_enable());
  const uint8_t select = colour_select();
  const uint8_t bits_4_5 =
      colour_select_bits_4_5() ? uint8_t((select & 0x03) << 4) : uint8_t(p & 0x30);
  return uint8_t((select & 0x0C) << 4 | bits_4_5 | (p & 0x0F));
}

void Vga::render_text(FrameImage& out) const {
  const int dots = out.width / columns, rows = lines_per_row(), shift = address_shift();
  const int pitch = 2 * row_offset();
  const bool blink = blinking();
  const bool characters_shown = (ended_frame_ / character_blink_frames) % 2 == 0;
  const bool cursor_shown = !cursor_off() && (ended_frame_ / cursor_blink_frames) % 2 == 0;
  const uint16_t cursor_at = cursor_location();
  const int cursor_first = cursor_first_line(), cursor_last = cursor_last_line();
  const int double_scan = scan_doubling() ? 1 : 0;

  uint8_t* dst = out.pixels.data();
  for (int line = 0; line < FrameImage::height; ++line) {
    const int scan = (line % rows) >> double_scan;
    const uint16_t row_start = uint16_t(start_address() + line / rows * pitch);
    for (int col = 0; col < columns; ++col) {
      const uint16_t counter = uint16_t(row_start + col);
      const uint16_t offset = uint16_t(counter << shift);
      const uint8_t ch = planes_[0][offset], attr = planes_[1][offset];
      uint8_t fg = attr & 0x0F, bg = attr >> 4;
      if (blink) {
        bg &= 0x07;
        if ((attr & 0x80) && !characters_shown) fg = bg;
      }
      int bits = scan < 32 ? planes_[2][uint16_t(ch * 32 + scan)] << 1 : 0;
      if (dots == 9 && line_graphics() && is_line_drawing(ch)) bits |= (bits >> 1) & 1;
      if (cursor_shown && counter == cursor_at && scan >= cursor_first && scan <= cursor_last)
        bits = 0x1FF;
      const uint8_t fg_index = attribute_colour(fg), bg_index = attribute_colour(bg);
      for (int d = 0; d < dots; ++d) *dst++ = (bits >> (8 - d)) & 1 ? fg_index : bg_index;
    }
  }
}

}  // namespace pc

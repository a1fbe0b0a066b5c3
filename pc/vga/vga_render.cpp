// The displayed picture from the registers and planes: the frame's palette, and the pixels of
// the 256-colour layouts (text mode has a room of its own).
//
// The CRTC walks a character counter: each display row begins at the start address plus
// row * 2 * offset (CRTC 13h), and every character clock takes one byte from each of the four
// planes, four pixels in plane order. The counter becomes a plane offset shifted by the
// addressing mode: doubleword (CRTC 14h bit 6) times four, byte (CRTC 17h bit 6) as is, word
// otherwise times two. A row is shown on (maximum scan line + 1) scan lines, twice as many with
// scan doubling (CRTC 09h bit 7). A blanked screen (sequencer 01h bit 5) shows black.
#include <algorithm>
#include <cstring>

#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr int graphics_width = 320;
constexpr int characters_per_line = graphics_width / 4;

// A 6-bit DAC component on the 8-bit scale, 3Fh giving FFh.
constexpr uint8_t widen(uint8_t v) {
  return uint8_t(v << 2 | v >> 4);
}

}  // namespace

int Vga::address_shift() const {
  if (doubleword_addressing()) return 2;
  return byte_addressing() ? 0 : 1;
}

int Vga::lines_per_row() const {
  return (max_scan_line() + 1) << (scan_doubling() ? 1 : 0);
}

void Vga::render(FrameImage& out) const {
  const bool text = mode() == DisplayMode::text;
  out.width = text ? (eight_dot_characters() ? 8 : 9) * 80 : graphics_width;
  out.pixels.resize(size_t(out.width) * FrameImage::height);
  if (screen_off()) {
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
    out.palette.fill(0);
    return;
  }
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      out.palette[size_t(i) * 3 + size_t(c)] = widen(dac_[(i & pel_mask) * 3 + c]);
  if (text)
    render_text(out);
  else
    render_graphics(out);
}

void Vga::render_graphics(FrameImage& out) const {
  const int rows = lines_per_row(), pitch = 2 * row_offset(), shift = address_shift();
  for (int line = 0; line < FrameImage::height; ++line) {
    uint8_t* dst = out.pixels.data() + size_t(line) * graphics_width;
    if (line % rows != 0) {
      std::memcpy(dst, dst - graphics_width, graphics_width);
      continue;
    }
    const uint16_t row_start = uint16_t(start_address() + line / rows * pitch);
    for (int ch = 0; ch < characters_per_line; ++ch) {
      const uint16_t offset = uint16_t(uint16_t(row_start + ch) << shift);
      for (int plane = 0; plane < 4; ++plane) *dst++ = planes_[plane][offset];
    }
  }
}

}  // namespace pc

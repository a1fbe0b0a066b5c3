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
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr int graphics_width = 320;
constexpr size_t characters_per_line = graphics_width / 4;

// A 6-bit DAC component on the 8-bit scale, 3Fh giving FFh.
constexpr uint8_t widen(uint8_t v) {
  return uint8_t(v << 2 | v >> 4);
}

// A line shown again. In 16-byte pieces: a copy of this size inline would be a string move,
// whose start-up costs more than the copy.
void copy_line(const uint8_t* from, uint8_t* to) {
  for (int at = 0; at < graphics_width; at += 16) {
    uint8_t piece[16];
    std::memcpy(piece, from + at, 16);
    std::memcpy(to + at, piece, 16);
  }
}

// A row's four pixels of each character in plane order, the planes read from `first` on in
// steps of one Element (a byte, word or doubleword, as the addressing shifts the counter): the
// low byte of each. Loads and stores of whole words, which the compiler makes into vector ones.
template <class Element>
void gather_row(const std::array<std::vector<uint8_t>, 4>& planes, size_t first, uint8_t* dst) {
  static_assert(std::endian::native == std::endian::little, "pixels stored as words");
  const uint8_t* p[4] = {planes[0].data() + first, planes[1].data() + first,
                         planes[2].data() + first, planes[3].data() + first};
  for (size_t ch = 0; ch < characters_per_line; ++ch) {
    uint32_t pixels = 0;
    for (unsigned plane = 0; plane < 4; ++plane) {
      Element e;
      std::memcpy(&e, p[plane] + ch * sizeof(Element), sizeof(Element));
      pixels |= uint32_t(e & 0xFF) << (8 * plane);
    }
    std::memcpy(dst + 4 * ch, &pixels, 4);
  }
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
      copy_line(dst - graphics_width, dst);
      continue;
    }
    const uint16_t row_start = uint16_t(start_address() + line / rows * pitch);
    // A row whose character counter does not wrap the planes' 64 KiB reads them straight.
    if ((size_t(row_start) + characters_per_line) << shift <= 0x10000) {
      const size_t first = size_t(row_start) << shift;
      if (shift == 2) gather_row<uint32_t>(planes_, first, dst);
      if (shift == 1) gather_row<uint16_t>(planes_, first, dst);
      if (shift == 0) gather_row<uint8_t>(planes_, first, dst);
      continue;
    }
    for (size_t ch = 0; ch < characters_per_line; ++ch) {
      const uint16_t offset = uint16_t(uint16_t(row_start + ch) << shift);
      for (int plane = 0; plane < 4; ++plane) *dst++ = planes_[plane][offset];
    }
  }
}

}  // namespace pc

// The displayed picture from the registers and planes, for the 256-colour layouts.
//
// The CRTC walks a character counter: each display row begins at the start address plus
// row * 2 * offset (CRTC 13h), and every character clock takes one byte from each of the four
// planes, four pixels in plane order. The counter becomes a plane offset shifted by the
// addressing mode: doubleword (CRTC 14h bit 6) times four, byte (CRTC 17h bit 6) as is, word
// otherwise times two. A row is shown on (maximum scan line + 1) scan lines, twice as many with
// scan doubling (CRTC 09h bit 7). Text mode and a blanked screen (sequencer 01h bit 5) show black.
#include <algorithm>
#include <cstring>

#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr int characters_per_line = FrameImage::width / 4;
constexpr int bytes_per_line = FrameImage::width * 3;

// A 6-bit DAC component on the 8-bit scale, 3Fh giving FFh.
constexpr uint8_t widen(uint8_t v) {
  return uint8_t(v << 2 | v >> 4);
}

int address_shift(const std::array<uint8_t, 25>& crtc) {
  if (crtc[0x14] & 0x40) return 2;
  return (crtc[0x17] & 0x40) ? 0 : 1;
}

}  // namespace

void Vga::render(FrameImage& out) const {
  uint8_t* pixels = out.rgb.data();
  std::fill(out.rgb.begin(), out.rgb.end(), 0);
  if ((seq[0x01] & 0x20) || mode() == DisplayMode::text) return;

  std::array<std::array<uint8_t, 3>, 256> colour;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) colour[i][c] = widen(dac_[(i & pel_mask) * 3 + c]);

  const int lines_per_row = ((crtc[0x09] & 0x1F) + 1) << (crtc[0x09] >> 7);
  const int pitch = 2 * crtc[0x13];
  const int shift = address_shift(crtc);
  for (int line = 0; line < FrameImage::height; ++line) {
    uint8_t* dst = pixels + line * bytes_per_line;
    if (line % lines_per_row != 0) {
      std::memcpy(dst, dst - bytes_per_line, bytes_per_line);
      continue;
    }
    const uint16_t row_start = uint16_t(start_address() + line / lines_per_row * pitch);
    for (int ch = 0; ch < characters_per_line; ++ch) {
      const uint16_t offset = uint16_t(uint16_t(row_start + ch) << shift);
      for (int plane = 0; plane < 4; ++plane, dst += 3)
        std::memcpy(dst, colour[planes_[plane][offset]].data(), 3);
    }
  }
}

}  // namespace pc

#include "pc/vga/palettes.h"

namespace pc {

namespace {

using Rgb = std::array<uint8_t, 3>;

// An EGA colour byte: bits 0-2 add two thirds of blue, green, red; bits 3-5 one third.
Rgb ega_colour(uint8_t bits) {
  Rgb rgb{};
  for (int c = 0; c < 3; ++c) {
    const int bit = 2 - c;  // red is bit 2 (and 5), blue bit 0 (and 3)
    rgb[c] = uint8_t((bits >> bit & 1) * 42 + (bits >> (bit + 3) & 1) * 21);
  }
  return rgb;
}

// The text attribute palette: the 16 CGA colours as EGA colour bytes (brown is 14h).
constexpr std::array<uint8_t, 16> cga_as_ega = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

constexpr std::array<uint8_t, 16> grey_ramp = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// The hue rings: three brightnesses (the strongest component) by three saturations (the
// weakest component), in that order.
struct Ring {
  uint8_t high, low;
};
constexpr std::array<Ring, 9> hue_rings = {
    {{63, 0}, {63, 31}, {63, 45}, {28, 0}, {28, 14}, {28, 20}, {16, 0}, {16, 8}, {16, 11}}};

// Hue h of 24 around the wheel blue, magenta, red, yellow, green, cyan: six legs of four steps,
// on each leg one component moves between low and high in quarters (halves rounded down).
Rgb hue(const Ring& ring, int h) {
  const int leg = h / 4, step = h % 4;
  auto level = [&](int quarters) {
    return uint8_t(ring.low + ((ring.high - ring.low) * quarters + 1) / 4);
  };
  const uint8_t hi = ring.high, lo = ring.low, up = level(step), down = level(4 - step);
  switch (leg) {
    case 0:
      return {up, lo, hi};
    case 1:
      return {hi, lo, down};
    case 2:
      return {hi, up, lo};
    case 3:
      return {down, hi, lo};
    case 4:
      return {lo, hi, up};
    default:
      return {lo, down, hi};
  }
}

void put(DacPalette& palette, int index, const Rgb& rgb) {
  for (int c = 0; c < 3; ++c) palette[index * 3 + c] = rgb[c];
}

}  // namespace

DacPalette text_mode_palette() {
  DacPalette palette{};
  for (int i = 0; i < 64; ++i) put(palette, i, ega_colour(uint8_t(i)));
  return palette;
}

DacPalette default_256_palette() {
  DacPalette palette{};
  for (int i = 0; i < 16; ++i) put(palette, i, ega_colour(cga_as_ega[i]));
  for (int i = 0; i < 16; ++i) put(palette, 16 + i, {grey_ramp[i], grey_ramp[i], grey_ramp[i]});
  for (int r = 0; r < 9; ++r)
    for (int h = 0; h < 24; ++h) put(palette, 32 + r * 24 + h, hue(hue_rings[r], h));
  return palette;  // entries 248-255 stay black
}

}  // namespace pc

#pragma once
// The video BIOS's character sets in code page 437 order, one byte a glyph row (bit 7 the
// leftmost dot): 8x16 for text mode, 8x8 for console text in graphics modes. The build makes
// them from Linux console fonts (tools/make_rom_fonts).
#include <array>
#include <cstdint>

namespace pc {

extern const std::array<uint8_t, 256 * 16> rom_font_8x16;
extern const std::array<uint8_t, 256 * 8> rom_font_8x8;

}  // namespace pc

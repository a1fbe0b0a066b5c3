#pragma once
// The DAC contents the BIOS loads with a mode set, as 256 entries of three 6-bit components.
#include <array>
#include <cstdint>

namespace pc {

using DacPalette = std::array<uint8_t, 768>;

// Mode 03h: the 64 EGA colours in entries 0-63, the rest black.
DacPalette text_mode_palette();
// Mode 13h: 16 CGA colours, 16 greys, 9 rings of 24 hues, 8 blacks.
DacPalette default_256_palette();

}  // namespace pc

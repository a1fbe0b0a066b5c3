#pragma once
// Code page 437, the PC's character set: the character each byte shows on the screen.
#include <cstdint>

namespace pc {

// The Unicode code point of the glyph a PC shows for `byte`: the control range 01h-1Fh and 7Fh
// show symbols (☺ ♥ ♪ ► ...); 00h shows blank, as a space.
char32_t cp437_code_point(uint8_t byte);

}  // namespace pc

#pragma once
// The bitmap font (55 glyphs in 16 colours) and the text strip of the credits.
#include <cstdint>

#include "pc/far_ptr.h"

extern pc::FarPtr glyph_buffer;  // allocated by the show control, filled by load_font
extern pc::FarPtr text_strip;    // 36 rows of 160 bytes, set by the credits scene
extern uint16_t glyph_offset[55];
extern const char* font_charset;

uint16_t font_buffer_size(uint16_t s);
// 0 on success, -1 on failure; prints nothing.
int16_t load_font(const char* path, pc::FarPtr glyphs);
// Lays five characters into the text strip.
void lay_out_word(const char* word);

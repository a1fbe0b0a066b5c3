#include "gfx/font.h"

#include "common/vga_ports.h"
#include "gfx/file_block.h"
#include "pc/clib.h"

pc::FarPtr glyph_buffer;
pc::FarPtr text_strip;
uint16_t glyph_offset[55];
// Glyph order: A-Z, then Å Ä Ö (code page 437), digits, punctuation.
const char* font_charset =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8F\x8E\x99"
    "0123456789!\"'+-./:;=?\\_,<>";

namespace {

constexpr uint16_t glyph_count = 55;
constexpr uint16_t colours_at = 1, colour_bytes = 48, runs_at = 49;
constexpr uint8_t first_font_colour = 0xF0;
using vga_port::dac_data, vga_port::dac_write_index;
constexpr uint16_t cell = 32, strip_width = 160, strip_bytes = 5760;

// Unpacks the run stream into glyph bytes 1 .. s*s*55; false when the file ends first, with the
// missing pixels in the font's colour 0.
bool unpack_glyphs(const FileBlock& file, pc::FarPtr glyphs, uint16_t pixels) {
  uint16_t out = 0;
  for (uint16_t in = runs_at; in < file.length && out < pixels; ++in) {
    const uint8_t run = file.at(in);
    for (uint16_t n = run >> 4; n > 0 && out < pixels; --n) {
      glyphs[uint16_t(1 + out++)] = uint8_t(first_font_colour + (run & 0x0F));
    }
  }
  if (out == pixels) return true;
  pc::far_memset(glyphs + uint16_t(1 + out), first_font_colour, uint16_t(pixels - out));
  return false;
}

// The reason a font is refused, or null when all its glyphs were read.
const char* read_font(const FileBlock& file, pc::FarPtr glyphs) {
  if (file.length == 0) return "the file is empty";
  const uint8_t s = file.at(0);
  glyphs[0] = s;  // stored before it is checked
  if (int8_t(s) < 1 || s > 32) return "its glyph size is not 1 to 32";
  if (file.length < runs_at) return "the file ends inside its 16 colours";
  pc::outp(dac_write_index, 0xF0);
  for (uint16_t i = 0; i < colour_bytes; ++i) pc::outp(dac_data, file.at(uint16_t(colours_at + i)));
  const uint16_t glyph_bytes = uint16_t(s * s);
  const bool whole = unpack_glyphs(file, glyphs, uint16_t(glyph_bytes * glyph_count));
  for (uint16_t k = 0; k < glyph_count; ++k) glyph_offset[k] = uint16_t(k * glyph_bytes + 1);
  return whole ? nullptr : "its runs end before the 55 glyphs are whole";
}

// Glyph index of `c`, or -1 for a character the font does not have.
int glyph_of(char c) {
  for (int g = 0; g < glyph_count; ++g) {
    if (uint8_t(font_charset[g]) == uint8_t(c)) return g;
  }
  return -1;
}

}  // namespace

uint16_t font_buffer_size(uint16_t s) {
  return uint16_t(s * s * glyph_count + 2);
}

int16_t load_font(const char* path, pc::FarPtr glyphs) {
  FileBlock file;
  if (!read_file_block(path, 0, file)) return -1;
  const char* refused = read_font(file, glyphs);
  free_file_block(file);
  if (!refused) return 0;
  pc::file_refused(path, refused);
  return -1;
}

void lay_out_word(const char* word) {
  pc::far_memset(text_strip, 0, strip_bytes);
  for (uint16_t i = 0; i < 5; ++i) {
    if (word[i] == ' ' || word[i] == '\0') continue;
    const int g = glyph_of(word[i]);
    if (g < 0) continue;  // not in the font: the cell stays blank
    for (uint16_t y = 0; y < cell; ++y) {
      pc::far_memcpy(text_strip + uint16_t(strip_width * y + cell * i),
                     glyph_buffer + uint16_t(glyph_offset[g] + cell * y), cell);
    }
  }
}

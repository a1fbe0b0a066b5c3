// make_rom_fonts FONT8x16.psf.gz FONT8x8.psf.gz OUT.cpp: the video BIOS's two character sets
// in code page 437 order, taken from Linux console fonts (PSF version 1, gzip-compressed) through
// their Unicode tables, written as C++ arrays.
//
// The 8x16 font must have every one of the 256 characters. A character the 8-line font lacks
// takes the 8x16 glyph fitted into 8 rows, and the tool says which ones it fitted.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "pc/cp437.h"

namespace {

struct PsfFont {
  int height = 0;
  std::vector<uint8_t> glyphs;       // height bytes a glyph, one byte a row, bit 7 leftmost
  std::map<char32_t, int> glyph_of;  // the font's Unicode table
  const uint8_t* glyph(int index) const { return glyphs.data() + size_t(index) * size_t(height); }
};

std::vector<uint8_t> read_gzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(f);
  if (failed) throw std::runtime_error("cannot decompress " + path);
  return bytes;
}

// PSF1: magic 36h 04h, a mode byte (bit 0: 512 glyphs, bit 1: a Unicode table follows), the
// glyph height; the glyphs; then per glyph its code points as 16-bit words up to FFFFh, where
// FFFEh starts sequences of combined characters (skipped here).
PsfFont parse_psf1(const std::vector<uint8_t>& d, const std::string& path) {
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04)
    throw std::runtime_error(path + " is not a PSF1 font");
  const int count = (d[2] & 1) ? 512 : 256;
  PsfFont font;
  font.height = d[3];
  const size_t table = 4 + size_t(count) * size_t(font.height);
  if (!(d[2] & 2) || d.size() < table) throw std::runtime_error(path + " has no Unicode table");
  font.glyphs.assign(d.begin() + 4, d.begin() + ptrdiff_t(table));
  int glyph = 0;
  bool in_sequence = false;
  for (size_t i = table; i + 1 < d.size() && glyph < count; i += 2) {
    const char32_t u = char32_t(d[i] | d[i + 1] << 8);
    if (u == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (u == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      font.glyph_of.emplace(u, glyph);
    }
  }
  return font;
}

PsfFont load(const std::string& path, int height) {
  PsfFont font = parse_psf1(read_gzip(path), path);
  if (font.height != height)
    throw std::runtime_error(path + " has glyphs of " + std::to_string(font.height) +
                             " rows, not " + std::to_string(height));
  return font;
}

int glyph_for(const PsfFont& font, uint8_t byte) {
  const auto it = font.glyph_of.find(pc::cp437_code_point(byte));
  return it == font.glyph_of.end() ? -1 : it->second;
}

std::vector<uint8_t> cp437_8x16(const PsfFont& font, const std::string& path) {
  std::vector<uint8_t> out;
  std::string missing;
  for (int c = 0; c < 256; ++c) {
    const int g = glyph_for(font, uint8_t(c));
    if (g < 0) {
      missing += ' ';
      missing += std::to_string(c);
      continue;
    }
    out.insert(out.end(), font.glyph(g), font.glyph(g) + 16);
  }
  if (!missing.empty())
    throw std::runtime_error(path + " lacks code page 437 characters" + missing);
  return out;
}

// The 8x16 glyphs stand in rows 1 to 12 of their cell; row i of 8 covers rows
// 1 + floor(1.5 i) up to 1 + floor(1.5 (i + 1)) - 1 of them, OR'ed, so three lines spaced three
// apart stay three lines.
std::array<uint8_t, 8> fitted_to_8_rows(const uint8_t* glyph16) {
  std::array<uint8_t, 8> rows{};
  for (int i = 0; i < 8; ++i)
    for (int r = 1 + 3 * i / 2; r < 1 + 3 * (i + 1) / 2; ++r) rows[size_t(i)] |= glyph16[r];
  return rows;
}

std::vector<uint8_t> cp437_8x8(const PsfFont& font, const std::vector<uint8_t>& font16) {
  std::vector<uint8_t> out;
  for (int c = 0; c < 256; ++c) {
    const int g = glyph_for(font, uint8_t(c));
    if (g >= 0) {
      out.insert(out.end(), font.glyph(g), font.glyph(g) + 8);
      continue;
    }
    const auto rows = fitted_to_8_rows(&font16[size_t(c) * 16]);
    out.insert(out.end(), rows.begin(), rows.end());
    std::fprintf(stderr, "make_rom_fonts: %02Xh (U+%04X) fitted from the 8x16 glyph\n", c,
                 unsigned(pc::cp437_code_point(uint8_t(c))));
  }
  return out;
}

void write_array(std::ostringstream& out, const char* name, const std::vector<uint8_t>& bytes,
                 int rows_per_glyph) {
  out << "const std::array<uint8_t, " << bytes.size() << "> " << name << " = {\n";
  for (size_t i = 0; i < bytes.size(); i += size_t(rows_per_glyph)) {
    out << "   ";
    for (int r = 0; r < rows_per_glyph; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i + size_t(r)]);
      out << hex;
    }
    out << "  // " << i / size_t(rows_per_glyph) << "\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_rom_fonts FONT8x16.psf.gz FONT8x8.psf.gz OUT.cpp\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> font16 = cp437_8x16(load(argv[1], 16), argv[1]);
    const std::vector<uint8_t> font8 = cp437_8x8(load(argv[2], 8), font16);
    std::ostringstream out;
    out << "// Made by make_rom_fonts from " << argv[1] << " and " << argv[2]
        << ": do not edit.\n#include \"pc/rom_fonts.h\"\n\nnamespace pc {\n\n";
    write_array(out, "rom_font_8x16", font16, 16);
    write_array(out, "rom_font_8x8", font8, 8);
    out << "}  // namespace pc\n";
    const std::string text = out.str();
    host::write_whole_file(argv[3], std::vector<uint8_t>(text.begin(), text.end()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_rom_fonts: %s\n", e.what());
    return 1;
  }
  return 0;
}

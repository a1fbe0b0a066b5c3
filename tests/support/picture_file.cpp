/*
 * Assembles picture files and run-length data for their bodies as byte vectors. The full file is
 * the colour map file with a body chunk appended, and the two run makers supply bodies, either as
 * repeats of one value or as uncompressed pixels.
 */
#include "tests/support/picture_file.h"

#include <algorithm>

namespace test_support {

namespace {

constexpr int width = 320, height = 200;

void append(Bytes& to, const char* id) {
  to.insert(to.end(), id, id + 4);
}

void append_be32(Bytes& to, uint32_t v) {
  to.insert(to.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

}  // namespace

Bytes colour_map_only(uint16_t cmap_at, const Bytes& colours) {
  // `cmap_at` must be at least 4, or "FORM" would be copied past the end.
  Bytes f(cmap_at, 0);
  std::copy_n("FORM", 4, f.begin());
  append(f, "CMAP");
  append_be32(f, 768);
  f.insert(f.end(), colours.begin(), colours.end());
  return f;
}

Bytes picture_file(uint16_t cmap_at, const Bytes& colours, const Bytes& body) {
  Bytes f = colour_map_only(cmap_at, colours);
  append(f, "BODY");
  append_be32(f, uint32_t(body.size()));
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes repeat_runs(uint32_t count, uint8_t value) {
  Bytes out;
  for (; count >= 2; count -= std::min<uint32_t>(count, 128)) {
    const uint32_t n = std::min<uint32_t>(count, 128);
    // A repeat of n bytes has the header 1 - n: 128 gives -127 (0x81), 2 gives -1 (0xFF).
    out.push_back(uint8_t(int8_t(1 - int(n))));
    out.push_back(value);
  }
  // One byte left over becomes a literal run, header 0: a count of 129 gives 81 v 00 v.
  if (count == 1) out.insert(out.end(), {0, value});
  return out;
}

Bytes literal_runs(const std::function<uint8_t(int x, int y)>& pixel) {
  Bytes out;
  // The 64000 pixels make exactly 500 runs, so the last one ends with the picture; runs do cross
  // row ends.
  for (int at = 0; at < width * height; at += 128) {
    out.push_back(127);
    for (int i = at; i < at + 128; ++i) out.push_back(pixel(i % width, i / width));
  }
  return out;
}

}  // namespace test_support

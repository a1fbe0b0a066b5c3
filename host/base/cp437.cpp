#include "host/base/cp437.h"

#include <cstdint>

#include "pc/cp437.h"

namespace host {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  // Bytes below 80h are ASCII on a terminal: line feeds and bells keep their meaning there.
  for (const char b : bytes) {
    const uint8_t u = uint8_t(b);
    append_utf8(out, u < 0x80 ? char32_t(u) : pc::cp437_code_point(u));
  }
  return out;
}

}  // namespace host

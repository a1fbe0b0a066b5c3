#include "gfx/lbm.h"

#include "common/vga_ports.h"
#include "gfx/file_block.h"
#include "pc/clib.h"
#include "pc/memory_map.h"

namespace {

constexpr uint16_t picture_bytes = 64000;
constexpr uint16_t search_limit = 64000;
constexpr uint16_t chunk_data = 8;  // identifier and length precede a chunk's data
using vga_port::dac_data, vga_port::dac_write_index;

// First position from 1 up to the search limit where `id` occurs; 0 when there is none.
uint16_t find_chunk(const FileBlock& file, const char* id) {
  for (uint32_t p = 1; p <= search_limit && p + 4 <= file.length; ++p) {
    bool match = true;
    for (uint16_t i = 0; i < 4 && match; ++i) match = file.at(uint16_t(p + i)) == uint8_t(id[i]);
    if (match) return uint16_t(p);
  }
  return 0;
}

// All 256 entries from 8-bit components; false, and the DAC untouched, when the file ends first.
bool set_palette(const FileBlock& file, uint16_t cmap) {
  const uint32_t colours = uint32_t(cmap) + chunk_data;
  if (colours + 768 > file.length) return false;
  for (uint16_t i = 0; i < 256; ++i) {
    pc::outp(dac_write_index, uint8_t(i));
    for (uint16_t c = 0; c < 3; ++c) pc::outp(dac_data, file.at(uint16_t(colours + 3 * i + c)) / 4);
  }
  return true;
}

// ByteRun1 into A000:0000 until 64000 bytes are out; a run crossing the end is written whole.
// False when the data ends first: what was unpacked stays on screen, the rest is untouched.
bool unpack_body(const FileBlock& file, uint16_t body) {
  const pc::FarPtr screen{0, pc::memory_map::video_seg};
  uint32_t in = uint32_t(body) + chunk_data;
  uint16_t out = 0;
  while (out < picture_bytes) {
    if (in >= file.length) return false;
    const int8_t c = int8_t(file.at(uint16_t(in++)));
    if (c >= 0) {
      for (int n = 0; n <= c; ++n) {
        if (in >= file.length) return false;
        screen[out++] = file.at(uint16_t(in++));
      }
    } else if (c != -128) {
      if (in >= file.length) return false;
      const uint8_t value = file.at(uint16_t(in++));
      for (int n = 0; n < 1 - c; ++n) screen[out++] = value;
    }
  }
  return true;
}

// The reason a picture is refused, or null once it is on screen.
const char* show_picture(const FileBlock& file) {
  const uint16_t cmap = find_chunk(file, "CMAP");
  if (cmap == 0) return "no CMAP chunk";
  if (!set_palette(file, cmap)) return "the file ends inside the CMAP's 256 colours";
  const uint16_t body = find_chunk(file, "BODY");
  if (body == 0) return "no BODY chunk";
  if (!unpack_body(file, body)) return "the BODY ends before the picture's 64000 pixels";
  return nullptr;
}

}  // namespace

int16_t load_lbm(const char* path) {
  FileBlock file;
  if (!read_file_block(path, 1, file)) return -1;
  const char* refused = show_picture(file);
  free_file_block(file);
  if (!refused) return 0;
  pc::file_refused(path, refused);
  return -1;
}

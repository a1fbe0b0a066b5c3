#include "host/frame_output.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "host/png_writer.h"

namespace host {

uint64_t fnv1a_64(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

uint64_t frame_hash(const pc::FrameImage& image) {
  return fnv1a_64(image.rgb);
}

void write_frame_png(const std::string& path, const pc::FrameImage& image) {
  constexpr int w = pc::FrameImage::width, h = pc::FrameImage::height;
  std::vector<uint8_t> wide(size_t(w) * 2 * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = image.rgb[(size_t(y) * w + x) * 3 + c];
        wide[(size_t(y) * w * 2 + x * 2) * 3 + c] = v;
        wide[(size_t(y) * w * 2 + x * 2 + 1) * 3 + c] = v;
      }
  write_png_rgb(path, w * 2, h, wide);
}

const char* mode_name(pc::DisplayMode mode) {
  switch (mode) {
    case pc::DisplayMode::text:
      return "text";
    case pc::DisplayMode::mode13h:
      return "13h";
    case pc::DisplayMode::unchained:
      return "unchained";
  }
  return "?";
}

TraceWriter::TraceWriter(const std::string& path) : file_(path) {
  file_.write("frame\tms\tmode\tstart\tmaxscan\tsong_pos\thash\n");
}

void TraceWriter::write(const pc::FrameInfo& info, int16_t song_pos, uint64_t hash) {
  char line[160];  // the longest line, every field at its widest, is under 110 bytes
  const int n =
      std::snprintf(line, sizeof line, "%" PRIu64 "\t%.3f\t%s\t%u\t%u\t%d\t%016" PRIx64 "\n",
                    info.number, double(info.at) / 1e6, mode_name(info.mode), unsigned(info.start),
                    unsigned(info.max_scan), int(song_pos), hash);
  file_.write(line, std::min(size_t(n), sizeof line - 1));
}

}  // namespace host

/*
 * Turns finished frames into a hash, a PNG or a line of the trace. TraceWriter owns its stdio
 * stream from construction to destruction, and the caller passes the hash in, so a trace line need
 * not hash the frame itself.
 */
#include "host/frame_output.h"

#include <cinttypes>
#include <stdexcept>
#include <vector>

namespace host {

uint64_t frame_hash(const pc::FrameImage& image) {
  uint64_t h = 0xcbf29ce484222325ull;
  // The xor comes before the multiplication; swapping them would change every hash.
  for (const uint8_t b : image.rgb) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

void write_frame_png(const std::string& path, const pc::FrameImage& image, PngEffort effort) {
  constexpr int w = pc::FrameImage::width, h = pc::FrameImage::height;
  std::vector<uint8_t> wide(size_t(w) * 2 * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // The pixel at x = 5 fills columns 10 and 11 of the same row.
        const uint8_t v = image.rgb[(size_t(y) * w + x) * 3 + c];
        wide[(size_t(y) * w * 2 + x * 2) * 3 + c] = v;
        wide[(size_t(y) * w * 2 + x * 2 + 1) * 3 + c] = v;
      }
  write_png_rgb(path, w * 2, h, wide, effort);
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

TraceWriter::TraceWriter(const std::string& path) : f_(std::fopen(path.c_str(), "w")) {
  // Throwing here means the destructor never runs, so fclose is not given a null stream.
  if (!f_) throw std::runtime_error("cannot write the trace " + path);
  std::fputs("frame\tms\tmode\tstart\tmaxscan\tsong_pos\thash\n", f_);
}

TraceWriter::~TraceWriter() {
  std::fclose(f_);
}

void TraceWriter::write(const pc::FrameInfo& info, int16_t song_pos, uint64_t hash) {
  // The field order must match the header line written by the constructor. An info.at of 16683000
  // prints as 16.683.
  std::fprintf(f_, "%" PRIu64 "\t%.3f\t%s\t%u\t%u\t%d\t%016" PRIx64 "\n", info.number,
               double(info.at) / 1e6, mode_name(info.mode), unsigned(info.start),
               unsigned(info.max_scan), int(song_pos), hash);
}

}  // namespace host

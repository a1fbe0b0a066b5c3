/*
 * Hashes frames, saves them as PNG and writes the per-frame trace. Trace lines go through an
 * OutputFile, so they gain their final name only when finish() commits it. Pictures are first
 * expanded by dot_raster, while frame_hash works on the unexpanded palette indices and colours.
 */
#include "host/frames/frame_output.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The hash by the widest vector unit the processor has, chosen as the library runs.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "host/files/png_writer.h"
#include "host/frames/frame_view.h"

namespace host {

uint64_t fnv1a_64(std::span<const uint8_t> bytes) {
  // An empty span returns this starting value unchanged.
  uint64_t h = 0xcbf29ce484222325ull;
  for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

uint64_t frame_hash(const pc::FrameImage& image) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  // Hashing the size first separates frames whose pixel bytes match but whose widths differ.
  // Splitting by shifts gives the same bytes on any processor: 320 becomes 0x40, 0x01.
  const uint8_t size[4] = {uint8_t(image.width), uint8_t(image.width >> 8),
                           uint8_t(pc::FrameImage::height), uint8_t(pc::FrameImage::height >> 8)};
  XXH3_64bits_update(state, size, sizeof size);
  // Successive updates hash as one joined run of bytes, so their order is part of the result.
  XXH3_64bits_update(state, image.pixels.data(), image.pixels.size());
  XXH3_64bits_update(state, image.palette.data(), image.palette.size());
  const uint64_t hash = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return hash;
}

void write_frame_png(const std::string& path, const pc::FrameImage& image, PngEffort effort) {
  const RgbImage picture = dot_raster(image);
  write_png_rgb(path, picture.width, picture.height, picture.rgb, effort);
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
  // snprintf returns the length the full line would need, so the cap of 159 keeps the write inside
  // the buffer and leaves out the terminating zero.
  file_.write(line, std::min(size_t(n), sizeof line - 1));
}

}  // namespace host

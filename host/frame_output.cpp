#include "host/frame_output.h"

#include <xxhash.h>

#include <cinttypes>
#include <stdexcept>
#include <vector>

#include "host/frame_view.h"
#include "host/png_writer.h"

namespace host {

uint64_t frame_hash(const pc::FrameImage& image) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  const uint8_t size[4] = {uint8_t(image.width), uint8_t(image.width >> 8),
                           uint8_t(pc::FrameImage::height), uint8_t(pc::FrameImage::height >> 8)};
  XXH3_64bits_update(state, size, sizeof size);
  XXH3_64bits_update(state, image.pixels.data(), image.pixels.size());
  XXH3_64bits_update(state, image.palette.data(), image.palette.size());
  const uint64_t hash = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return hash;
}

void write_frame_png(const std::string& path, const pc::FrameImage& image) {
  const RgbImage picture = dot_raster(image);
  write_png_rgb(path, picture.width, picture.height, picture.rgb);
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
  if (!f_) throw std::runtime_error("cannot write the trace " + path);
  std::fputs("frame\tms\tmode\tstart\tmaxscan\tsong_pos\thash\n", f_);
}

TraceWriter::~TraceWriter() {
  std::fclose(f_);
}

void TraceWriter::write(const pc::FrameInfo& info, int16_t song_pos, uint64_t hash) {
  std::fprintf(f_, "%" PRIu64 "\t%.3f\t%s\t%u\t%u\t%d\t%016" PRIx64 "\n", info.number,
               double(info.at) / 1e6, mode_name(info.mode), unsigned(info.start),
               unsigned(info.max_scan), int(song_pos), hash);
}

}  // namespace host

#pragma once
// What a run writes about its frames: the per-frame trace, screenshots and every frame as PNG.
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "pc/vga/vga.h"

namespace host {

// FNV-1a, 64 bits.
uint64_t fnv1a_64(std::span<const uint8_t> bytes);
// The hash of the frame's RGB bytes.
uint64_t frame_hash(const pc::FrameImage& image);
// The frame as the VGA's 640 x 400 dot raster: every pixel doubled across.
void write_frame_png(const std::string& path, const pc::FrameImage& image);
const char* mode_name(pc::DisplayMode mode);

// Tab-separated, a header and then a line per vertical retrace once a graphics mode was set.
class TraceWriter {
 public:
  explicit TraceWriter(const std::string& path);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  void write(const pc::FrameInfo& info, int16_t song_pos, uint64_t hash);

 private:
  std::FILE* f_;
};

}  // namespace host

#pragma once
// What a run writes about its frames: the per-frame trace, screenshots and every frame as PNG.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "host/png_writer.h"
#include "pc/vga/vga.h"

namespace host {

// FNV-1a, 64 bits, of the frame's RGB bytes.
uint64_t frame_hash(const pc::FrameImage& image);
// The frame as the VGA's 640 x 400 dot raster: every pixel doubled across.
void write_frame_png(const std::string& path, const pc::FrameImage& image,
                     PngEffort effort = PngEffort::small);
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

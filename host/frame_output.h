#pragma once
// What a run writes about its frames: the per-frame trace, screenshots and every frame as PNG.
#include <cstdint>
#include <span>
#include <string>

#include "host/output_file.h"
#include "pc/vga/vga.h"

namespace host {

// FNV-1a, 64 bits.
uint64_t fnv1a_64(std::span<const uint8_t> bytes);
// The hash of the frame's RGB bytes.
uint64_t frame_hash(const pc::FrameImage& image);
// The frame as the VGA's 640 x 400 dot raster: every pixel doubled across. Throws OutputError.
void write_frame_png(const std::string& path, const pc::FrameImage& image);
const char* mode_name(pc::DisplayMode mode);

// Tab-separated, a header and then a line per vertical retrace once a graphics mode was set.
// Throws OutputError when the file cannot be written; dropped without finish(), it never
// appears under its name.
class TraceWriter {
 public:
  explicit TraceWriter(const std::string& path);
  void write(const pc::FrameInfo& info, int16_t song_pos, uint64_t hash);
  void finish() { file_.commit(); }

 private:
  OutputFile file_;
};

}  // namespace host

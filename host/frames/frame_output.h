#pragma once
// What a run writes about its frames: the per-frame trace, screenshots and every frame as PNG.
#include <cstdint>
#include <span>
#include <string>

#include "host/files/output_file.h"
#include "host/files/png_writer.h"
#include "pc/vga/vga.h"

namespace host {

// FNV-1a, 64 bits.
uint64_t fnv1a_64(std::span<const uint8_t> bytes);
// XXH3, 64 bits, of the frame as the VGA made it: its width and height as two little-endian
// 16-bit words, its palette indices line by line, then its 256 colours as R, G, B bytes.
// Frames made alike hash alike; two that merely look alike may not (an unused colour counts).
uint64_t frame_hash(const pc::FrameImage& image);
// The frame as the VGA's dot raster: 640 x 400 (every pixel doubled across) or, in text mode,
// 720 x 400. Throws OutputError.
void write_frame_png(const std::string& path, const pc::FrameImage& image,
                     PngEffort effort = PngEffort::small);
const char* mode_name(pc::DisplayMode mode);

// Tab-separated, a header and then a line per vertical retrace once a graphics mode was set.
// Throws OutputError when the file cannot be written; dropped without finish(), it never
// appears under its name.
class TraceWriter {
 public:
  explicit TraceWriter(const std::string& path);
  void write(const pc::FrameInfo& info, int16_t song_pos, uint64_t hash);
  void finish() { file_.commit(); }
  bool is_open() const { return file_.is_open(); }

 private:
  OutputFile file_;
};

}  // namespace host

#pragma once
// 8-bit RGB PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// How hard the compressor works: a small file, or a quick one (for thousands of frames, a few
// times faster for files a half larger).
enum class PngEffort { small, quick };

// Width x height pixels of 3 bytes each, top row first, written whole to `path` through an
// OutputFile. Throws OutputError when the file cannot be written.
void write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   PngEffort effort = PngEffort::small);

}  // namespace host

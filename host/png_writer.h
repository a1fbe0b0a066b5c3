#pragma once
// 8-bit RGB PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Width x height pixels of 3 bytes each, top row first, written whole to `path` through an
// OutputFile. Throws OutputError when the file cannot be written.
void write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace host

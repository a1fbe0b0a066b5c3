/*
 * Encodes packed RGB bytes as a PNG file through libpng. The buffer's size is checked before the
 * file is opened, so a mismatch leaves an existing file untouched, and both checks fail by
 * exception.
 */
#include "host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace host {

void write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   PngEffort effort) {
  if (rgb.size() != size_t(width) * size_t(height) * 3)
    throw std::runtime_error("internal: picture of the wrong size for " + path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // When a later libpng call fails, it jumps back to this setjmp, which then returns non-zero, so
  // this one branch does the cleanup for the encoding steps below as well.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("cannot encode " + path);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (effort == PngEffort::quick) {
    // The fastest deflate level and no row filters: most of the work of a PNG is its compression.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can show first here.
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace host

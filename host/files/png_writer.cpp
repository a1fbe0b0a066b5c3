/*
 * Encodes an RGB picture as a PNG in memory, then hands the finished bytes to write_whole_file.
 * The encoding is complete before the output file is opened, so an encoding failure leaves the
 * target path untouched. libpng delivers its output piece by piece through append_bytes, which
 * grows the vector that encode_png_rgb returns.
 */
#include "host/files/png_writer.h"

#include <png.h>

#include <stdexcept>

#include "host/files/output_file.h"

namespace host {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

std::vector<uint8_t> encode_png_rgb(int width, int height, const std::vector<uint8_t>& rgb,
                                    PngEffort effort) {
  // The row loop reads by offset without further checks, so a shorter buffer would be overrun. A
  // 640 x 400 picture needs exactly 768000 bytes.
  if (rgb.size() != size_t(width) * size_t(height) * 3)
    throw std::logic_error("internal: picture of the wrong size");
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // An error inside a later libpng call jumps back here with a nonzero setjmp result, so this
  // branch cleans up after both failed creation and failed encoding.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode a PNG picture");
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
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
  return out;
}

}  // namespace

void write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   PngEffort effort) {
  write_whole_file(path, encode_png_rgb(width, height, rgb, effort));
}

}  // namespace host

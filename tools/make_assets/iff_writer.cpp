#include "tools/make_assets/iff_writer.h"

#include <string>

#include "tools/make_assets/big_endian.h"

namespace assets {

namespace {

void put_id(std::vector<uint8_t>& out, const char* id) {
  out.insert(out.end(), id, id + 4);
}

// An IFF chunk: identifier, big-endian length, data, a pad byte to an even length.
void put_chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  put_id(out, id);
  put_be32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

std::vector<uint8_t> bitmap_header() {
  std::vector<uint8_t> h;
  put_be16(h, Picture::width);
  put_be16(h, Picture::height);
  put_be32(h, 0);  // x, y origin
  h.push_back(8);  // planes: 8 bits per pixel
  h.push_back(0);  // no mask
  h.push_back(1);  // ByteRun1
  h.push_back(0);  // pad
  put_be16(h, 0);  // transparent colour
  h.push_back(5);  // pixel aspect 5:6, as a 320x200 screen shows it
  h.push_back(6);
  put_be16(h, Picture::width);  // page size
  put_be16(h, Picture::height);
  return h;
}

}  // namespace

std::vector<uint8_t> byterun1_row(const uint8_t* row, int width) {
  std::vector<uint8_t> out;
  int i = 0;
  while (i < width) {
    int run = 1;
    while (i + run < width && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.push_back(uint8_t(1 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal up to the next run of three or 128 bytes.
    int n = 0;
    while (i + n < width && n < 128 &&
           !(i + n + 2 < width && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2]))
      ++n;
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), row + i, row + i + n);
    i += n;
  }
  return out;
}

std::vector<uint8_t> iff_picture(const Picture& picture) {
  std::vector<uint8_t> colours;
  for (const Rgb& c : picture.palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  std::vector<uint8_t> body;
  for (int y = 0; y < Picture::height; ++y) {
    const auto row = byterun1_row(&picture.pixels[size_t(y) * Picture::width], Picture::width);
    body.insert(body.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> form;
  put_id(form, "PBM ");
  put_chunk(form, "BMHD", bitmap_header());
  put_chunk(form, "CMAP", colours);
  put_chunk(form, "BODY", body);
  std::vector<uint8_t> file;
  put_chunk(file, "FORM", form);
  return file;
}

}  // namespace assets

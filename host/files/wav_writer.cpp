#include "host/files/wav_writer.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace host {

namespace {

constexpr uint32_t header_bytes = WavWriter::header_bytes;
// The RIFF sizes are 32 bits and count the header's 36 bytes after the first 8.
constexpr uint32_t most_data_bytes = 0xFFFFFFFFu - (header_bytes - 8);
// Sizes a reader takes as "until the end of the stream", kept when the file cannot seek back.
constexpr uint32_t unknown_size = 0xFFFFFFFFu;

// Little-endian fields at their offsets, the way the header is laid out.
void put(std::array<uint8_t, header_bytes>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void put_tag(std::array<uint8_t, header_bytes>& b, size_t at, const char (&tag)[5]) {
  std::copy(tag, tag + 4, b.begin() + ptrdiff_t(at));
}

}  // namespace

WavWriter::WavWriter(const std::string& path, uint32_t rate_hz, int bits_per_sample)
    : file_(path), rate_(rate_hz), bits_(bits_per_sample) {
  if (bits_ != 8 && bits_ != 16) throw std::invalid_argument("WAV: 8 or 16 bits per sample");
  const auto h = header(unknown_size);
  file_.write(h.data(), h.size());
}

std::array<uint8_t, header_bytes> WavWriter::header(uint32_t data_bytes) const {
  const uint16_t block = uint16_t(bits_ / 8);
  std::array<uint8_t, header_bytes> b{};
  put_tag(b, 0, "RIFF");
  put(b, 4, data_bytes == unknown_size ? unknown_size : data_bytes + (header_bytes - 8), 4);
  put_tag(b, 8, "WAVE");
  put_tag(b, 12, "fmt ");
  put(b, 16, 16, 4);  // the format chunk's size
  put(b, 20, 1, 2);   // PCM
  put(b, 22, 1, 2);   // mono
  put(b, 24, rate_, 4);
  put(b, 28, rate_ * block, 4);
  put(b, 32, block, 2);
  put(b, 34, uint16_t(bits_), 2);
  put_tag(b, 36, "data");
  put(b, 40, data_bytes, 4);
  return b;
}

bool WavWriter::room_for(uint32_t bytes) {
  if (data_bytes_ <= most_data_bytes - bytes) return true;
  if (!full_)
    std::cerr << "tumka: " << file_.path()
              << " holds the 4 GiB a WAV file can: the rest of the sound is left out\n";
  full_ = true;
  return false;
}

void WavWriter::write_u8(uint8_t sample) {
  if (!room_for(1)) return;
  file_.write(&sample, 1);
  data_bytes_ += 1;
}

void WavWriter::write_u8(const uint8_t* samples, size_t count) {
  if (!room_for(uint32_t(count))) return;
  file_.write(samples, count);
  data_bytes_ += uint32_t(count);
}

void WavWriter::write_s16(const int16_t* samples, size_t count) {
  const size_t fit = std::min<size_t>(count, (most_data_bytes - data_bytes_) / 2);
  std::vector<uint8_t> bytes(2 * fit);
  for (size_t i = 0; i < fit; ++i) {
    bytes[2 * i] = uint8_t(samples[i]);
    bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
  }
  file_.write(bytes.data(), bytes.size());
  data_bytes_ += uint32_t(bytes.size());
  if (fit < count) room_for(2);  // says once that the rest is left out
}

void WavWriter::finish() {
  const auto h = header(data_bytes_);
  file_.overwrite(0, h.data(), h.size());
  file_.commit();
}

}  // namespace host

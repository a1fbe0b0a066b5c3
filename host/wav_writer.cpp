/*
 * Streams samples to disk behind a 44-byte RIFF header that is written twice: first with a data
 * size of zero, to hold its place, then over itself once the size is known. Each sample write adds
 * to the byte count the second header reports, so count and bytes sent must stay in step.
 */
#include "host/wav_writer.h"

#include <stdexcept>

namespace host {

namespace {
// Shifting puts the low byte first, as RIFF wants, whatever the machine's own byte order.
void put32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
// A sample at a time, without locking the stream for each (the writer has it alone).
void put16(std::FILE* f, uint16_t v) {
  putc_unlocked(uint8_t(v), f);
  putc_unlocked(uint8_t(v >> 8), f);
}
}  // namespace

WavWriter::WavWriter(const std::string& path, uint32_t rate_hz, int bits_per_sample)
    : path_(path), rate_(rate_hz), bits_(bits_per_sample) {
  if (bits_ != 8 && bits_ != 16) throw std::invalid_argument("WAV: 8 or 16 bits per sample");
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) throw std::runtime_error("cannot write " + path);
  write_header();
}

WavWriter::~WavWriter() {
  finish();
}

void WavWriter::write_header() {
  const uint16_t block = uint16_t(bits_ / 8);
  std::fwrite("RIFF", 1, 4, f_);
  // Counts the bytes after this field: 36 of header plus the data, so 1000 samples of 16 bits give
  // 2036.
  put32(f_, 36 + data_bytes_);
  std::fwrite("WAVEfmt ", 1, 8, f_);
  put32(f_, 16);
  put16(f_, 1);  // PCM
  put16(f_, 1);  // mono
  put32(f_, rate_);
  put32(f_, rate_ * block);
  put16(f_, block);
  put16(f_, uint16_t(bits_));
  std::fwrite("data", 1, 4, f_);
  put32(f_, data_bytes_);
}

void WavWriter::write_u8(uint8_t sample) {
  putc_unlocked(sample, f_);
  data_bytes_ += 1;
}

void WavWriter::write_u8(const uint8_t* samples, size_t count) {
  std::fwrite(samples, 1, count, f_);
  data_bytes_ += uint32_t(count);
}

void WavWriter::write_s16(int16_t sample) {
  put16(f_, uint16_t(sample));
  data_bytes_ += 2;
}

void WavWriter::finish() {
  // A null stream means already closed, so the destructor may follow an explicit call.
  if (!f_) return;
  std::fseek(f_, 0, SEEK_SET);
  write_header();
  const bool failed = std::fclose(f_) != 0;
  f_ = nullptr;
  if (failed) std::fprintf(stderr, "tumka: could not finish %s\n", path_.c_str());
}

}  // namespace host

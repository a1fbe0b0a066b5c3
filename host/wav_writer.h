#pragma once
// Mono PCM WAV files, 8-bit unsigned or 16-bit signed, written as the samples come.
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class WavWriter {
 public:
  // Throws std::runtime_error when the file cannot be created.
  WavWriter(const std::string& path, uint32_t rate_hz, int bits_per_sample);
  ~WavWriter();  // finishes the header
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void write_u8(uint8_t sample);
  void write_u8(const uint8_t* samples, size_t count);
  void write_s16(int16_t sample);
  void finish();  // patches the sizes into the header and closes; idempotent
  uint32_t samples() const { return data_bytes_ / (bits_ / 8); }

 private:
  void write_header();
  std::string path_;
  std::FILE* f_ = nullptr;
  uint32_t rate_;
  int bits_;
  uint32_t data_bytes_ = 0;
};

}  // namespace host

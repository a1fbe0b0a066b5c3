#pragma once
// Mono PCM WAV files, 8-bit unsigned or 16-bit signed, written as the samples come.
#include <array>
#include <cstdint>
#include <string>

#include "host/files/output_file.h"

namespace host {

class WavWriter {
 public:
  static constexpr uint32_t header_bytes = 44;

  // Throws OutputError when the file cannot be created.
  WavWriter(const std::string& path, uint32_t rate_hz, int bits_per_sample);

  // A WAV file holds at most 4 GiB of samples: past that the rest is left out, said once.
  void write_u8(uint8_t sample);
  void write_u8(const uint8_t* samples, size_t count);
  void write_s16(const int16_t* samples, size_t count);
  // Puts the sizes into the header and gives the file its name; throws OutputError. A WAV
  // dropped without finish() never appears under its name.
  void finish();
  uint32_t samples() const { return data_bytes_ / (bits_ / 8); }
  bool is_open() const { return file_.is_open(); }

 private:
  bool room_for(uint32_t bytes);
  std::array<uint8_t, header_bytes> header(uint32_t data_bytes) const;
  OutputFile file_;
  uint32_t rate_;
  int bits_;
  uint32_t data_bytes_ = 0;
  bool full_ = false;
};

}  // namespace host

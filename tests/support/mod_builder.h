#pragma once
// Builds module files in memory for the tests and the benchmark: headers, order list, patterns
// of file cells and sample data, in the 31- or the 15-instrument layout.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace modfile {

struct Instrument {
  std::string name;  // at most 22 bytes
  uint16_t length_words = 0;
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t loop_start_words = 0;
  uint16_t loop_length_words = 1;
  std::vector<int8_t> data;  // padded with zeros, or cut, to length_words * 2 bytes
};

struct Cell {
  uint8_t instrument = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

class Builder {
 public:
  // An empty tag gives the 15-instrument layout.
  explicit Builder(std::string tag = "M.K.", int channels = 4) : tag_(tag), channels_(channels) {
    instruments_.resize(tag.empty() ? 15 : 31);
  }

  Instrument& instrument(int number) { return instruments_.at(number - 1); }
  void title(std::string text) { title_ = std::move(text); }
  void order(std::vector<uint8_t> positions, uint8_t song_length) {
    for (size_t i = 0; i < positions.size(); ++i) order_[i] = positions[i];
    song_length_ = song_length;
  }
  void set_order_slot(int slot, uint8_t pattern) { order_[slot] = pattern; }
  void cell(int pattern, int row, int channel, Cell c) {
    if (int(patterns_.size()) <= pattern)
      patterns_.resize(pattern + 1, std::vector<uint8_t>(pattern_size()));
    uint8_t* at = &patterns_[pattern][(row * channels_ + channel) * 4];
    at[0] = uint8_t((c.instrument & 0x10) | (c.period >> 8 & 0x0F));
    at[1] = uint8_t(c.period);
    at[2] = uint8_t((c.instrument & 0x0F) << 4 | (c.effect & 0x0F));
    at[3] = c.parameter;
  }

  // The module file.
  std::vector<uint8_t> bytes() const;

 private:
  size_t pattern_size() const { return size_t(64 * channels_ * 4); }

  std::string tag_;
  std::string title_;
  int channels_;
  std::vector<Instrument> instruments_;
  std::array<uint8_t, 128> order_{};
  uint8_t song_length_ = 1;
  std::vector<std::vector<uint8_t>> patterns_;
};

}  // namespace modfile

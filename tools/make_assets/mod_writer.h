#pragma once
// Four-channel "M.K." modules: 31 instrument headers, the order list, 64-row patterns, samples.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Sample {
  std::string name;
  std::vector<int8_t> data;  // even length, at most 131070 bytes
  uint8_t volume = 64;
  uint32_t loop_start = 0, loop_length = 0;  // bytes, even; a length below 4 means no loop
};

struct Cell {
  uint8_t instrument = 0;  // 1..31, 0 = none
  int8_t note = -1;        // 0..35 (C-1 .. B-3), -1 = none
  uint8_t effect = 0, param = 0;
};

constexpr int rows_per_pattern = 64, channels = 4;
using Pattern = std::array<std::array<Cell, channels>, rows_per_pattern>;

struct Module {
  std::string title;
  std::vector<Sample> samples;  // up to 31, instrument i + 1
  std::vector<Pattern> patterns;
  std::vector<uint8_t> order;  // 1..128 positions
};

// The period of note 0..35 at finetune 0.
uint16_t note_period(int note);
std::vector<uint8_t> mod_file(const Module& module);

}  // namespace assets

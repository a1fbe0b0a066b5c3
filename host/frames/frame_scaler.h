#pragma once
// A frame as a video shows it: 4:3 at the output size, drawn as the window draws it (whole
// pixels as far as they fit, then linear to the size), in the encoders' picture format: YUV
// 4:2:0, BT.709, limited range, each chroma sample the mean of its 2x2 luma block.
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/vga/vga.h"

namespace host {

// Where a 4:2:0 picture's three planes are: Y at full size, U and V at half size each way.
struct Yuv420Planes {
  uint8_t* data[3];
  int stride[3];
};

// Each output sample a weighted sum of `taps()` neighbouring source samples from start(o) on;
// the weights of one output add up to 256.
class TapTable {
 public:
  static constexpr int weight_bits = 8;

  // n_source samples made `factor` times as many by whole pixels, then linearly n_out, as
  // linear_taps samples them.
  static TapTable upscale_then_linear(int n_source, int factor, int n_out);
  // Each output the mean of outputs 2i and 2i + 1 of `full`: a 4:2:0 chroma line.
  static TapTable pairs_of(const TapTable& full);

  int outputs() const { return int(start_.size()); }
  // k when each source sample simply becomes k outputs, else 0.
  int whole_factor() const { return whole_factor_; }
  int taps() const { return taps_; }
  int start(int o) const { return start_[size_t(o)]; }
  const uint16_t* starts() const { return start_.data(); }
  const uint16_t* weights(int o) const { return weights_.data() + size_t(o) * size_t(taps_); }

 private:
  // Outputs as their first source and their weights from there on.
  using Raw = std::vector<std::pair<int, std::vector<uint32_t>>>;
  static TapTable from(const Raw& raw, int n_source);

  int taps_ = 0;
  int whole_factor_ = 0;
  std::vector<uint16_t> start_;
  std::vector<uint16_t> weights_;  // taps_ per output
};

class FrameScaler {
 public:
  // The output size; both even.
  FrameScaler(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // The one place that knows the frame's shape: frame in, picture at the output size out.
  void scale(const pc::FrameImage& frame, const Yuv420Planes& out);

 private:
  // The tables for the frame's width (text and graphics frames differ), made when it changes.
  void set_up_for(const pc::FrameImage& frame);

  int width_, height_;
  int frame_width_ = 0;
  // Per plane (Y, then U and V): the frame's lines scaled down to the output's, then across.
  TapTable down_[3], across_[3];
  std::vector<uint8_t> source_[3];    // the frame as Y, U and V at its own size
  std::vector<uint16_t> columns_[3];  // scaled down: the output's lines at the frame's width
  std::vector<uint16_t> wide_;        // a line of whole-factor repeats at the output width
};

// BT.709 limited range: Y 16-235, U and V 16-240 around 128.
struct Yuv {
  uint8_t y, u, v;
  bool operator==(const Yuv&) const = default;
};
Yuv yuv_of_rgb(uint8_t r, uint8_t g, uint8_t b);

}  // namespace host

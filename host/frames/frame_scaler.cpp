#include "host/frames/frame_scaler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "host/frames/frame_view.h"

namespace host {

namespace {

// BT.709 coefficients scaled to the limited ranges, in 16.16 fixed point. For 8-bit RGB every
// result lies inside its range, so nothing needs clamping.
constexpr int32_t fix(double c) {
  return int32_t(c * 65536 + (c >= 0 ? 0.5 : -0.5));
}
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
constexpr double y_span = 219.0 / 255, c_span = 224.0 / 255;
constexpr int32_t y_r = fix(kr * y_span), y_g = fix(kg * y_span), y_b = fix(kb * y_span);
constexpr int32_t u_r = fix(-kr / (2 * (1 - kb)) * c_span),
                  u_g = fix(-kg / (2 * (1 - kb)) * c_span), u_b = fix(0.5 * c_span);
constexpr int32_t v_r = fix(0.5 * c_span), v_g = fix(-kg / (2 * (1 - kr)) * c_span),
                  v_b = fix(-kb / (2 * (1 - kr)) * c_span);
constexpr int32_t rounding = 1 << 15;

constexpr uint32_t full_weight = 1u << TapTable::weight_bits;

// The loops below run once per output sample: built also for AVX2, picked when the processor
// has it.
#define TUMKA_VECTOR_LOOPS __attribute__((target_clones("avx2", "default")))

}  // namespace

Yuv yuv_of_rgb(uint8_t r, uint8_t g, uint8_t b) {
  return {uint8_t((16 * 65536 + y_r * r + y_g * g + y_b * b + rounding) >> 16),
          uint8_t((128 * 65536 + u_r * r + u_g * g + u_b * b + rounding) >> 16),
          uint8_t((128 * 65536 + v_r * r + v_g * g + v_b * b + rounding) >> 16)};
}

// Every output gets as many taps as the widest needs; one near the end starts earlier, so that
// its taps never reach past the last source sample.
TapTable TapTable::from(const Raw& raw, int n_source) {
  TapTable t;
  for (const auto& [first, w] : raw) t.taps_ = std::max(t.taps_, int(w.size()));
  for (const auto& [first, w] : raw) {
    const int shift = std::max(0, first + t.taps_ - n_source);
    t.start_.push_back(uint16_t(first - shift));
    const size_t at = t.weights_.size();
    t.weights_.resize(at + size_t(t.taps_), 0);
    for (size_t i = 0; i < w.size(); ++i) t.weights_[at + size_t(shift) + i] = uint16_t(w[i]);
  }
  return t;
}

TapTable TapTable::upscale_then_linear(int n_source, int factor, int n_out) {
  if (n_source <= 0 || factor <= 0 || n_out <= 0 || int64_t(n_source) * factor > 65535 ||
      n_out > 65535)
    throw std::invalid_argument("internal: no scaling from " + std::to_string(n_source) + " to " +
                                std::to_string(n_out));
  Raw raw;
  for (const LinearTap& tap : linear_taps(n_source * factor, n_out)) {
    const int s_left = tap.first / factor, s_right = (tap.first + 1) / factor;
    if (tap.weight == 0 || s_left == s_right)
      raw.push_back({s_left, {full_weight}});
    else
      raw.push_back({s_left, {full_weight - uint32_t(tap.weight), uint32_t(tap.weight)}});
  }
  TapTable t = from(raw, n_source);
  if (n_out == n_source * factor) t.whole_factor_ = factor;
  return t;
}

TapTable TapTable::pairs_of(const TapTable& full) {
  Raw raw;
  int n_source = 0;
  for (int o = 0; o + 1 < full.outputs(); o += 2) {
    const int first = full.start(o), second = full.start(o + 1);
    std::vector<uint32_t> w(size_t(second - first + full.taps()), 0);
    for (int i = 0; i < full.taps(); ++i) {
      w[size_t(i)] += full.weights(o)[i];
      w[size_t(second - first + i)] += full.weights(o + 1)[i];
    }
    // Halved to 256 in all: the odd weights (an even number of them) round down and up in turn.
    bool up = false;
    for (uint32_t& x : w) {
      if (x % 2) up = !up;
      x = x / 2 + (x % 2 && up ? 1 : 0);
    }
    while (!w.empty() && w.back() == 0) w.pop_back();
    n_source = std::max(n_source, second + full.taps());
    raw.push_back({first, std::move(w)});
  }
  return from(raw, n_source);
}

FrameScaler::FrameScaler(int width, int height) : width_(width), height_(height) {
  if (width % 2 || height % 2)
    throw std::invalid_argument("internal: a 4:2:0 picture needs an even size");
  wide_.resize(size_t(width));
}

void FrameScaler::set_up_for(const pc::FrameImage& frame) {
  if (frame.width == frame_width_) return;
  constexpr int h = pc::FrameImage::height;
  const Upscale up = whole_pixel_upscale(frame, width_, height_);
  down_[0] = TapTable::upscale_then_linear(h, up.y, height_);
  across_[0] = TapTable::upscale_then_linear(frame.width, up.x, width_);
  down_[1] = down_[2] = TapTable::pairs_of(down_[0]);
  across_[1] = across_[2] = TapTable::pairs_of(across_[0]);
  for (int p = 0; p < 3; ++p) {
    if (across_[p].taps() > 4 || down_[p].taps() > 4)
      throw std::invalid_argument("internal: no scaling to " + std::to_string(width_) + "x" +
                                  std::to_string(height_));
    source_[p].resize(size_t(frame.width) * h);
    columns_[p].resize(size_t(frame.width) * size_t(down_[p].outputs()));
  }
  frame_width_ = frame.width;
}

namespace {

constexpr int frame_h = pc::FrameImage::height;

// The frame as Y, U and V planes at its own size, each pixel through its colour's YUV. A line
// that repeats the one above it (each memory row shows on two lines or more) is looked up once.
TUMKA_VECTOR_LOOPS void to_yuv(const pc::FrameImage& frame, std::vector<uint8_t> (&planes)[3]) {
  std::array<Yuv, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = frame.colour(uint8_t(i));
    colours[size_t(i)] = yuv_of_rgb(c[0], c[1], c[2]);
  }
  const size_t w = size_t(frame.width);
  for (int r = 0; r < frame_h; ++r) {
    const size_t at = size_t(r) * w;
    const uint8_t* line = frame.pixels.data() + at;
    if (r > 0 && std::memcmp(line, line - w, w) == 0) {
      for (auto& p : planes) std::memcpy(&p[at], &p[at - w], w);
      continue;
    }
    uint8_t *y = &planes[0][at], *u = &planes[1][at], *v = &planes[2][at];
    for (size_t x = 0; x < w; ++x) {
      const Yuv c = colours[line[x]];
      y[x] = c.y;
      u[x] = c.u;
      v[x] = c.v;
    }
  }
}

// Every output line at the frame's width w, as sums of frame lines (8 bits of weight).
TUMKA_VECTOR_LOOPS void scale_down(const std::vector<uint8_t>& plane, int w, const TapTable& t,
                                   std::vector<uint16_t>& out) {
  for (int y = 0; y < t.outputs(); ++y) {
    uint16_t* __restrict dst = &out[size_t(y) * size_t(w)];
    const uint8_t* src = &plane[size_t(t.start(y)) * size_t(w)];
    const uint16_t* weights = t.weights(y);
    std::fill(dst, dst + w, uint16_t(0));
    for (int i = 0; i < t.taps(); ++i, src += w) {
      const uint16_t wi = weights[i];
      const uint8_t* __restrict line = src;
      if (wi)
        for (int x = 0; x < w; ++x) dst[x] = uint16_t(dst[x] + wi * line[x]);
    }
  }
}

// One line across from the frame's width to the table's, to bytes (16 bits of weight in all).
template <int taps>
TUMKA_VECTOR_LOOPS void scale_across(const uint16_t* __restrict in, const TapTable& t,
                                     uint8_t* __restrict out) {
  const int n = t.outputs();
  const uint16_t* __restrict starts = t.starts();
  const uint16_t* __restrict weights = t.weights(0);
  for (int x = 0; x < n; ++x) {
    const uint16_t* s = in + starts[x];
    uint32_t sum = rounding;
    for (int i = 0; i < taps; ++i) sum += uint32_t(weights[x * taps + i]) * s[i];
    out[x] = uint8_t(sum >> 16);
  }
}

void scale_across(const uint16_t* in, const TapTable& t, uint8_t* out) {
  switch (t.taps()) {
    case 1:
      return scale_across<1>(in, t, out);
    case 2:
      return scale_across<2>(in, t, out);
    case 3:
      return scale_across<3>(in, t, out);
    default:
      return scale_across<4>(in, t, out);
  }
}

// The same for a table of whole factor k, where each of the w samples becomes k outputs, at the
// luma width (`halves` false) or as the means of output pairs at the chroma width.
template <int k>
TUMKA_VECTOR_LOOPS void repeat_across(const uint16_t* __restrict in, int w, bool halves,
                                      uint16_t* __restrict wide, uint8_t* __restrict out) {
  for (int s = 0; s < w; ++s)
    for (int j = 0; j < k; ++j) wide[s * k + j] = in[s];
  if (halves)
    for (int x = 0; x < w * k / 2; ++x)
      out[x] = uint8_t((wide[2 * x] + wide[2 * x + 1] + 256) >> 9);
  else
    for (int x = 0; x < w * k; ++x) out[x] = uint8_t((wide[x] + 128) >> 8);
}

using RepeatAcross = void (*)(const uint16_t*, int, bool, uint16_t*, uint8_t*);

// The whole factors the output sizes need (up to 3840 wide), each with its loops unrolled.
RepeatAcross repeat_across_for(int k) {
  static constexpr RepeatAcross by_factor[] = {
      nullptr,           repeat_across<1>,  repeat_across<2>, repeat_across<3>, repeat_across<4>,
      repeat_across<5>,  repeat_across<6>,  repeat_across<7>, repeat_across<8>, repeat_across<9>,
      repeat_across<10>, repeat_across<11>, repeat_across<12>};
  return k > 0 && k < int(std::size(by_factor)) ? by_factor[k] : nullptr;
}

}  // namespace

void FrameScaler::scale(const pc::FrameImage& frame, const Yuv420Planes& out) {
  set_up_for(frame);
  const int w = frame.width;
  to_yuv(frame, source_);
  for (int p = 0; p < 3; ++p) scale_down(source_[p], w, down_[p], columns_[p]);
  const RepeatAcross repeat = repeat_across_for(across_[0].whole_factor());
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < down_[p].outputs(); ++y) {
      const uint16_t* in = &columns_[p][size_t(y) * size_t(w)];
      uint8_t* dst = out.data[p] + size_t(y) * size_t(out.stride[p]);
      if (repeat)
        repeat(in, w, p > 0, wide_.data(), dst);
      else
        scale_across(in, across_[p], dst);
    }
}

}  // namespace host

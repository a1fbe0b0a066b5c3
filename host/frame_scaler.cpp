#include "host/frame_scaler.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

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

TapTable TapTable::upscale_then_linear(int n_source, int n_out) {
  if (n_source <= 0 || n_out <= 0 || n_source > 65535 || n_out > 65535)
    throw std::invalid_argument("internal: no scaling from " + std::to_string(n_source) + " to " +
                                std::to_string(n_out));
  const int64_t factor = (n_out + n_source - 1) / n_source;
  const int64_t n_mid = factor * n_source;  // the picture after the whole-pixel upscale
  Raw raw;
  for (int64_t o = 0; o < n_out; ++o) {
    // Output o's centre on the upscaled picture, (o + 0.5) * n_mid / n_out - 0.5, as num / den.
    const int64_t den = 2 * int64_t(n_out);
    const int64_t num = std::max<int64_t>(0, (2 * o + 1) * n_mid - n_out);
    const int64_t left = num / den, right = std::min(left + 1, n_mid - 1);
    const auto w_right = uint32_t(((num % den) * full_weight + den / 2) / den);
    const int s_left = int(left / factor), s_right = int(right / factor);
    if (s_left == s_right || w_right == 0)
      raw.push_back({s_left, {full_weight}});
    else if (w_right == full_weight)
      raw.push_back({s_right, {full_weight}});
    else
      raw.push_back({s_left, {full_weight - w_right, w_right}});
  }
  TapTable t = from(raw, n_source);
  if (n_out % n_source == 0) t.whole_factor_ = int(factor);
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
  constexpr int w = pc::FrameImage::width, h = pc::FrameImage::height;
  down_[0] = TapTable::upscale_then_linear(h, height);
  across_[0] = TapTable::upscale_then_linear(w, width);
  down_[1] = down_[2] = TapTable::pairs_of(down_[0]);
  across_[1] = across_[2] = TapTable::pairs_of(across_[0]);
  for (int p = 0; p < 3; ++p) {
    if (across_[p].taps() > 4 || down_[p].taps() > 4)
      throw std::invalid_argument("internal: no scaling to " + std::to_string(width) + "x" +
                                  std::to_string(height));
    source_[p].resize(size_t(w) * h);
    columns_[p].resize(size_t(w) * size_t(down_[p].outputs()));
  }
  wide_.resize(size_t(width));
}

namespace {

constexpr int frame_w = pc::FrameImage::width, frame_h = pc::FrameImage::height;

// The frame's RGB as Y, U and V planes at its own size. A line that repeats the one above it
// (each memory row shows on two lines or more) is converted once.
TUMKA_VECTOR_LOOPS void to_yuv(const pc::FrameImage& frame, std::vector<uint8_t> (&planes)[3]) {
  constexpr size_t line_bytes = size_t(frame_w) * 3;
  for (int r = 0; r < frame_h; ++r) {
    const uint8_t* rgb = frame.rgb.data() + size_t(r) * line_bytes;
    const size_t at = size_t(r) * frame_w;
    if (r > 0 && std::memcmp(rgb, rgb - line_bytes, line_bytes) == 0) {
      for (auto& p : planes) std::memcpy(&p[at], &p[at - frame_w], frame_w);
      continue;
    }
    uint8_t *y = &planes[0][at], *u = &planes[1][at], *v = &planes[2][at];
    for (int x = 0; x < frame_w; ++x, rgb += 3) {
      const Yuv c = yuv_of_rgb(rgb[0], rgb[1], rgb[2]);
      y[x] = c.y;
      u[x] = c.u;
      v[x] = c.v;
    }
  }
}

// Every output line at the frame's width, as sums of frame lines (8 bits of weight).
TUMKA_VECTOR_LOOPS void scale_down(const std::vector<uint8_t>& plane, const TapTable& t,
                                   std::vector<uint16_t>& out) {
  for (int y = 0; y < t.outputs(); ++y) {
    uint16_t* __restrict dst = &out[size_t(y) * frame_w];
    const uint8_t* src = &plane[size_t(t.start(y)) * frame_w];
    const uint16_t* w = t.weights(y);
    std::fill(dst, dst + frame_w, uint16_t(0));
    for (int i = 0; i < t.taps(); ++i, src += frame_w) {
      const uint16_t wi = w[i];
      const uint8_t* __restrict line = src;
      if (wi)
        for (int x = 0; x < frame_w; ++x) dst[x] = uint16_t(dst[x] + wi * line[x]);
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

// The same for a table of whole factor k, where each sample becomes k outputs, at the luma
// width (`halves` false) or as the means of output pairs at the chroma width.
template <int k>
TUMKA_VECTOR_LOOPS void repeat_across(const uint16_t* __restrict in, bool halves,
                                      uint16_t* __restrict wide, uint8_t* __restrict out) {
  for (int s = 0; s < frame_w; ++s)
    for (int j = 0; j < k; ++j) wide[s * k + j] = in[s];
  if (halves)
    for (int x = 0; x < frame_w * k / 2; ++x)
      out[x] = uint8_t((wide[2 * x] + wide[2 * x + 1] + 256) >> 9);
  else
    for (int x = 0; x < frame_w * k; ++x) out[x] = uint8_t((wide[x] + 128) >> 8);
}

using RepeatAcross = void (*)(const uint16_t*, bool, uint16_t*, uint8_t*);

// The whole factors the output sizes need (320 to 3840 wide), each with its loops unrolled.
RepeatAcross repeat_across_for(int k) {
  static constexpr RepeatAcross by_factor[] = {
      nullptr,           repeat_across<1>,  repeat_across<2>, repeat_across<3>, repeat_across<4>,
      repeat_across<5>,  repeat_across<6>,  repeat_across<7>, repeat_across<8>, repeat_across<9>,
      repeat_across<10>, repeat_across<11>, repeat_across<12>};
  return k > 0 && k < int(std::size(by_factor)) ? by_factor[k] : nullptr;
}

}  // namespace

void FrameScaler::scale(const pc::FrameImage& frame, const Yuv420Planes& out) {
  to_yuv(frame, source_);
  for (int p = 0; p < 3; ++p) scale_down(source_[p], down_[p], columns_[p]);
  const RepeatAcross repeat = repeat_across_for(across_[0].whole_factor());
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < down_[p].outputs(); ++y) {
      const uint16_t* in = &columns_[p][size_t(y) * frame_w];
      uint8_t* dst = out.data[p] + size_t(y) * size_t(out.stride[p]);
      if (repeat)
        repeat(in, p > 0, wide_.data(), dst);
      else
        scale_across(in, across_[p], dst);
    }
}

}  // namespace host

/*
 * Turns an indexed frame into true-colour pixels. A palette of 32-bit colours is built anew for
 * each conversion, expand looks every pixel up in it while repeating pixels by whole factors, and
 * screen_picture then filters the enlarged image linearly to the requested size at the positions
 * linear_taps works out for both axes. dot_raster skips the palette and copies the three colour
 * bytes directly. No state is kept between calls.
 */
#include "host/frames/frame_view.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace host {

namespace {

// A 320-pixel line gives 640 / 320 = 2 dots per pixel; for a 720-pixel line the division gives 0,
// which dots_per_pixel raises to 1.
constexpr int screen_dots = 640;  // a 256-colour line's dots
constexpr int min_kept_w = 640, min_kept_h = 480;

using Palette32 = std::array<uint32_t, 256>;

Palette32 argb_palette(const pc::FrameImage& frame) {
  Palette32 argb;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = frame.colour(uint8_t(i));
    argb[size_t(i)] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  }
  return argb;
}

// Each colour as the four bytes R, G, B, 255 in memory, whatever the byte order.
Palette32 rgba_palette(const pc::FrameImage& frame) {
  Palette32 rgba;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = frame.colour(uint8_t(i));
    const uint8_t bytes[4] = {c[0], c[1], c[2], 255};
    std::memcpy(&rgba[size_t(i)], bytes, 4);
  }
  return rgba;
}

// The pitch counts pixels, not bytes, and dst must hold height * up.y rows of it. Each source line
// is looked up once, into its first output row.
void expand(const pc::FrameImage& frame, const Palette32& colours, Upscale up, uint32_t* dst,
            int pitch_pixels) {
  const int w = frame.width;
  for (int line = 0; line < pc::FrameImage::height; ++line) {
    const uint8_t* src = frame.pixels.data() + size_t(line) * size_t(w);
    uint32_t* row = dst + size_t(line) * size_t(up.y) * size_t(pitch_pixels);
    if (up.x == 1) {
      for (int x = 0; x < w; ++x) row[x] = colours[src[x]];
    } else {
      for (int x = 0; x < w; ++x) std::fill_n(row + x * up.x, up.x, colours[src[x]]);
    }
    // The remaining rows are copies of the first. Only w * up.x pixels are written, so padding up
    // to the pitch keeps its contents.
    for (int r = 1; r < up.y; ++r)
      std::memcpy(row + size_t(r) * size_t(pitch_pixels), row, size_t(w * up.x) * 4);
  }
}

uint8_t channel(uint32_t argb, int shift) {
  return uint8_t(argb >> shift);
}

// Adding 128 rounds to the nearest value: from 10 to 20 at weight 128 gives 10 + (1408 >> 8) = 15.
// The result stays between a and b, so narrowing it to a byte loses nothing.
int blend(int a, int b, int weight) {
  return a + (((b - a) * weight + 128) >> 8);
}

}  // namespace

std::vector<LinearTap> linear_taps(int m, int n) {
  auto taps = std::vector<LinearTap>(size_t(n));
  for (int i = 0; i < n; ++i) {
    // For m = 400, n = 480 and i = 1 this is 3 * 400 * 256 / 960 - 128 = 192: source pixel 0, with
    // weight 192 for pixel 1.
    const int64_t pos = ((2 * int64_t(i) + 1) * m * 256) / (2 * int64_t(n)) - 128;  // 1/256 px
    // Clamping to the last pixel's centre leaves weight 0 there, which callers use to avoid
    // reading a neighbour past the end.
    const int64_t clamped = std::clamp<int64_t>(pos, 0, int64_t(m - 1) * 256);
    taps[size_t(i)] = {int(clamped >> 8), int(clamped & 255)};
  }
  return taps;
}

int dots_per_pixel(const pc::FrameImage& frame) {
  return std::max(1, screen_dots / frame.width);
}

Upscale whole_pixel_upscale(const pc::FrameImage& frame, int width, int height) {
  return {std::max(1, width / frame.width), std::max(1, height / pc::FrameImage::height)};
}

void expand_argb(const pc::FrameImage& frame, Upscale up, uint32_t* dst, int pitch_pixels) {
  expand(frame, argb_palette(frame), up, dst, pitch_pixels);
}

void expand_rgba(const pc::FrameImage& frame, Upscale up, uint32_t* dst, int pitch_pixels) {
  expand(frame, rgba_palette(frame), up, dst, pitch_pixels);
}

RgbImage dot_raster(const pc::FrameImage& frame) {
  const Upscale up{dots_per_pixel(frame), 1};
  RgbImage out{frame.width * up.x, pc::FrameImage::height, {}};
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  uint8_t* dst = out.rgb.data();
  for (const uint8_t index : frame.pixels)
    for (int d = 0; d < up.x; ++d, dst += 3) std::memcpy(dst, frame.colour(index), 3);
  return out;
}

RgbImage screen_picture(const pc::FrameImage& frame, int width, int height) {
  const Upscale up = whole_pixel_upscale(frame, width, height);
  // A 320-pixel frame shown at 640 x 480 is enlarged by 2 across and 1 down before filtering.
  const int sw = frame.width * up.x, sh = pc::FrameImage::height * up.y;
  std::vector<uint32_t> big(size_t(sw) * size_t(sh));
  expand_argb(frame, up, big.data(), sw);

  const std::vector<LinearTap> xs = linear_taps(sw, width), ys = linear_taps(sh, height);
  RgbImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  uint8_t* dst = out.rgb.data();
  for (const LinearTap& ty : ys) {
    const uint32_t* r0 = big.data() + size_t(ty.first) * size_t(sw);
    const uint32_t* r1 = ty.weight ? r0 + sw : r0;
    for (const LinearTap& tx : xs) {
      const int x1 = tx.weight ? tx.first + 1 : tx.first;
      for (const int shift : {16, 8, 0}) {
        const int top = blend(channel(r0[tx.first], shift), channel(r0[x1], shift), tx.weight);
        const int bottom = blend(channel(r1[tx.first], shift), channel(r1[x1], shift), tx.weight);
        *dst++ = uint8_t(blend(top, bottom, ty.weight));
      }
    }
  }
  return out;
}

RgbImage kept_picture(const pc::FrameImage& frame, int width, int height) {
  // Testing the width alone is enough while the caller keeps the size 4:3, since 640 then implies
  // 480.
  if (width >= min_kept_w) return screen_picture(frame, width, height);
  return screen_picture(frame, min_kept_w, min_kept_h);
}

}  // namespace host

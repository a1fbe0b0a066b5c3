#pragma once
// Frames as people see them: the VGA's indexed frame turned into colours, at the dot raster or
// on a 4:3 screen of any size. Everything that shows or writes pixels (the window, the PNG
// files, a video encoder) converts here.
#include <cstdint>
#include <vector>

#include "pc/vga/vga.h"

namespace host {

// 8-bit RGB, 3 bytes a pixel, top row first.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// How many dots wide a frame pixel is on the screen: 2 in the 256-colour modes, 1 in text.
int dots_per_pixel(const pc::FrameImage& frame);

// Whole-pixel factors that enlarge the frame as far as it fits in width x height (at least 1).
struct Upscale {
  int x = 1, y = 1;
};
Upscale whole_pixel_upscale(const pc::FrameImage& frame, int width, int height);

// Where output pixel i of n samples a line of m pixels, as texture filtering does (pixel
// centres at i + 0.5, clamped at the ends): the first of two neighbours and the weight of the
// second, in 1/256.
struct LinearTap {
  int first;
  int weight;
};
std::vector<LinearTap> linear_taps(int m, int n);

// The frame enlarged by whole pixels into 32-bit pixels 0xFFRRGGBB (SDL's ARGB8888), rows
// `pitch_pixels` apart.
void expand_argb(const pc::FrameImage& frame, Upscale up, uint32_t* dst, int pitch_pixels);
// The same with each pixel's bytes in memory R, G, B, 255 (a canvas's image data).
void expand_rgba(const pc::FrameImage& frame, Upscale up, uint32_t* dst, int pitch_pixels);

// The VGA's dot raster: 640 x 400 in the 256-colour modes, 720 (or 640) x 400 in text mode.
RgbImage dot_raster(const pc::FrameImage& frame);

// The frame filling a width x height screen (the caller keeps it 4:3): whole-pixel upscale,
// then linear filtering to the size, as the window draws it.
RgbImage screen_picture(const pc::FrameImage& frame, int width, int height);

// The picture F12 keeps of a frame shown 4:3 at width x height: that, or 640 x 480 when it is
// shown smaller.
RgbImage kept_picture(const pc::FrameImage& frame, int width, int height);

}  // namespace host

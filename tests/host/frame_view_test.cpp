// Frames as colours: the whole-pixel enlargements for the window (ARGB) and the page (RGBA).
#include "host/frames/frame_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(FrameView, EnlargesByWholePixelsAsArgbWordsAndAsRgbaBytes) {
  pc::FrameImage frame;
  frame.width = 320;
  frame.pixels.assign(size_t(320) * pc::FrameImage::height, 0);
  frame.pixels[1] = 7;  // line 0, pixel 1
  const uint8_t colour[3] = {0x12, 0x34, 0x56};
  std::memcpy(frame.palette.data() + 7 * 3, colour, 3);
  const host::Upscale up{2, 3};
  const int pitch = 320 * 2 + 5;  // rows farther apart than they are wide
  std::vector<uint32_t> argb(size_t(pitch) * 400 * 3), rgba(argb.size());
  host::expand_argb(frame, up, argb.data(), pitch);
  host::expand_rgba(frame, up, rgba.data(), pitch);
  const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0xFF};
  uint32_t rgba_word;
  std::memcpy(&rgba_word, bytes, 4);
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 6; ++x) {
      const bool coloured = x == 2 || x == 3;
      const size_t at = size_t(row) * size_t(pitch) + size_t(x);
      EXPECT_EQ(argb[at], coloured ? 0xFF123456u : 0xFF000000u) << row << " " << x;
      EXPECT_EQ(rgba[at], coloured ? rgba_word : 0xFF000000u) << row << " " << x;
    }
  EXPECT_EQ(argb[size_t(3) * size_t(pitch) + 2], 0xFF000000u);  // line 1 begins below
}

}  // namespace

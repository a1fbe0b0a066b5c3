// The closing warp run through the machine: its ending on the cue and its key.
#include "scenes/closing_warp.h"

#include <gtest/gtest.h>

#include "gfx/trig.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using scenes_test::picture_colour;
using scenes_test::Rgb;
using scenes_test::SceneRun;

// The test picture's byte that cell j of line k shows in the frame with angles a and c, worked
// out from the closing warp's arithmetic: the upright grid breathing with a, the ripple
// sin(t + a) / 200 along the line, the sway by the cosine and the bob by sin(c) / 79 / 13 rows.
uint8_t expected_cell(int a, int c, int k, int j) {
  const int xoff = -58 - sin_deg(int16_t(a)) / 79 / 6;
  const int x0 = 160 + xoff * 126 / 127, dx = 320 - 2 * x0;
  const int y0 = 100 + (2 * 0 - 49) * 126 / 152;
  int offset = 0;  // of cell j from the line's start
  for (int t = 0, x = 80 * x0, y = 80 * y0; t + 1 < j; ++t) {
    x += dx;
    y += sin_deg(int16_t(t + a)) / 200;
    offset = 320 * (y / 80) + x / 80 - (320 * y0 + x0);
  }
  const int yk = 100 + (2 * k - 49) * 126 / 152;
  const int line_start = 320 * yk + x0 + cos_deg(int16_t((k + c) % 360)) / 79 / 2;
  const int at = sin_deg(int16_t(c)) / 79 / 13 * 320 + line_start + offset;
  return scenes_test::picture_pixel(at % 320, at / 320);
}

class ClosingWarp : public ::testing::Test {
 protected:
  ClosingWarp() { run.write_file("daend.lbm", scenes_test::test_picture()); }
  bool faded(int entry) const { return run.dac(entry) == Rgb{0, 0, 0}; }
  SceneRun run;
};

TEST_F(ClosingWarp, EndsFortyNineFramesAfterTheCueWithSixteenColoursBlack) {
  constexpr int cue_frame = 10;  // position 18 arrives at this frame's retrace
  run.at_frame = [&](int n) {
    if (n == cue_frame - 2) run.set_song_pos(17);  // not past the cue
    if (n == cue_frame) run.set_song_pos(18);
    // Each ending frame blackens its entry before its wait_frame.
    const int ending_frame = n - cue_frame;
    for (int entry = 32; entry < 48; ++entry)
      EXPECT_EQ(faded(entry), ending_frame >= entry - 31) << "frame " << n << " entry " << entry;
  };
  const uint32_t free_before = run.machine().heap.free_bytes();
  closing_warp();
  EXPECT_EQ(run.frames, cue_frame + 49);
  for (int entry = 0; entry < 256; ++entry) {
    if (entry < 32 || entry >= 48) {
      EXPECT_EQ(run.dac(entry), picture_colour(entry)) << entry;
    }
  }
  EXPECT_EQ(run.machine().heap.free_bytes(), free_before);
  EXPECT_EQ(run.machine().vga.crtc[0x09] & 0x1F, 7);
}

// Frame n (a = 3n, c = 180 + n) draws the page at 16000 * (n mod 2). Frame 120 has a = 0,
// where the ripple's first terms are 0, 0, 1, 2, 3, 4, 5, 6, 6, 7, and c = 300, a bob of 8
// rows up; frame 30 has a = 90 and c = 210.
TEST_F(ClosingWarp, EachPageHoldsThePictureWhereTheArithmeticSays) {
  int checked = 0;
  run.at_frame = [&](int n) {
    const int drawn = n - 1;  // its page is complete at this retrace
    if (drawn != 30 && drawn != 120) return;
    ++checked;
    if (drawn == 120) run.press_key('z');
    const int a = 3 * drawn % 360, c = (180 + drawn) % 360;
    const uint16_t page = uint16_t(16000 * (drawn % 2));
    int wrong = 0;
    for (int k = 0; k < 50; ++k)
      for (int j = 0; j < 80; ++j) {
        const uint8_t cell = run.machine().vga.plane_byte(0, uint16_t(page + 80 * k + j));
        if (cell != expected_cell(a, c, k, j) && wrong++ == 0)
          ADD_FAILURE() << "frame " << drawn << " line " << k << " cell " << j;
      }
    EXPECT_EQ(wrong, 0) << "frame " << drawn;
  };
  closing_warp();
  EXPECT_EQ(checked, 2);
}

TEST_F(ClosingWarp, KeyWaitingFromBeforeEndsItAfterItsFirstFrame) {
  pc::delay(100);  // past the first timer tick
  run.press_key('z');
  closing_warp();
  EXPECT_EQ(run.frames, 1);
  EXPECT_FALSE(run.machine().bios.key_waiting());
  for (int entry = 32; entry < 48; ++entry) EXPECT_FALSE(faded(entry));
}

TEST_F(ClosingWarp, DrawsTheUprightPictureOnBothPages) {
  run.at_frame = [&](int n) {
    if (n == 3) run.press_key('z');
  };
  pc::delay(100);
  closing_warp();
  // The four frames drew each page twice; every line starts with two equal cells.
  for (uint16_t page : {0, 16000})
    for (uint16_t line = 0; line < 50; ++line) {
      const uint16_t at = uint16_t(page + 80 * line);
      EXPECT_NE(run.machine().vga.plane_byte(0, at), 0);
      EXPECT_EQ(run.machine().vga.plane_byte(0, at), run.machine().vga.plane_byte(0, at + 1));
    }
}

}  // namespace

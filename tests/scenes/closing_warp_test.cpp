// The closing warp run through the machine: its ending on the cue and its key.
#include "scenes/closing_warp.h"

#include <gtest/gtest.h>

#include "tests/scenes/scene_fixture.h"

namespace {

using scenes_test::picture_colour;
using scenes_test::Rgb;
using scenes_test::SceneRun;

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

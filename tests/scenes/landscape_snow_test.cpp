// The landscape with snow: its perspective tables, the landscape drawn from a height field,
// the flakes' fall, landing and depth test, and the scene run through the machine.
#include "scenes/landscape_snow.h"

#include <gtest/gtest.h>

#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/landscape_geometry.h"
#include "scenes/snowfall.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using scenes_test::Rgb;
using scenes_test::SceneRun;

constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};

uint8_t screen_byte(SceneRun& run, uint16_t offset) {
  return run.machine().memory.read8(screen + offset);
}

// Slice 0 is the farthest and slice 199 the nearest; the larger scale of a near slice spreads the
// same levels over more rows and columns.
TEST(LandscapeGeometry, DepthScalesBaseRowsAndLevelRows) {
  fill_landscape_tables();
  EXPECT_EQ(depth_scale_table[0], 136);
  EXPECT_EQ(depth_scale_table[100], 163);
  EXPECT_EQ(depth_scale_table[199], 203);
  // 199 * 320 = 63680 fits only an unsigned 16-bit entry.
  EXPECT_EQ(row_offset_table[199], 63680);
  struct Case {
    int slice;
    int16_t level, row;
  };
  // Higher levels lie lower on the screen. Levels 124, 128 and 129 share row 100 on the nearest
  // slice, so a flake can fall a level without changing its row. Negative levels, above the
  // landscape's range, still give rows on the screen.
  for (const Case& c : {Case{0, 255, 142}, Case{100, 255, 151}, Case{199, 255, 163},
                        Case{199, 0, 38}, Case{199, 128, 100}, Case{199, 124, 100},
                        Case{199, 129, 100}, Case{0, 0, 58}, Case{0, -60, 38}, Case{199, -60, 8}})
    EXPECT_EQ(level_row(c.level, depth_scale_table[c.slice]), c.row)
        << "slice " << c.slice << " level " << c.level;
  EXPECT_EQ(slice_column(-160, depth_scale_table[0]), 54);
  EXPECT_EQ(slice_column(159, depth_scale_table[0]), 266);
  EXPECT_EQ(slice_column(-160, depth_scale_table[199]), 1);
  EXPECT_EQ(slice_column(159, depth_scale_table[199]), 318);
}

// Runs single flakes against a height field the test fills itself, without the scene. The tables
// must be filled first, as the expected screen places are computed from them.
class Snowfall : public ::testing::Test {
 protected:
  Snowfall() {
    fill_landscape_tables();
    set_mode13h();
    heights = pc::farmalloc(64001);
  }
  // The body runs before the members are destroyed, so the machine that owns the block still
  // exists here.
  ~Snowfall() override { pc::farfree(heights); }
  // Index of the ground under a flake: fx runs from -160 to 159, so adding 160 gives a column, and
  // the last place is 320 * 199 + 319 = 63999.
  static uint16_t place(const Flake& f) { return uint16_t(320 * f.fy + f.fx + 160); }
  static uint16_t screen_offset(const Flake& f) {
    const int16_t s = depth_scale_table[f.fy];
    return uint16_t(row_offset_table[level_row(f.fz, s)] + slice_column(f.fx, s));
  }
  SceneRun run;
  pc::FarPtr heights;
};

TEST_F(Snowfall, DotShowsOverSkyAndFartherSlicesOnlyAndIsRestoredNextFrame) {
  struct Case {
    uint8_t covered;  // the screen byte under the flake's next place
    bool shown;
  };
  // Landscape pixels carry 56 + their slice and the sky is 0, so the byte on the screen doubles as
  // a depth value. For the flake in slice 50 the limit is 106: its own slice and those behind it
  // let the dot show, 107 hides it.
  for (const Case& c : {Case{0, true}, Case{56, true}, Case{56 + 50, true}, Case{56 + 51, false},
                        Case{255, false}}) {
    Flake flake{10, 50, 99, nothing_saved, 0};
    // Ground at level 200 is far below the flake's 99, so neither step lands it or sends it back
    // to the top.
    heights[place(flake)] = 200;
    // The expected place is worked out on a copy one level lower, since the covered byte must be
    // on the screen before the step saves it.
    Flake next = flake;
    ++next.fz;
    const uint16_t at = screen_offset(next);
    screen[at] = c.covered;
    step_flake(flake, heights);
    EXPECT_EQ(flake.off, at);
    EXPECT_EQ(flake.under, c.covered);
    EXPECT_EQ(screen_byte(run, at), c.shown ? 255 : c.covered) << int(c.covered);
    step_flake(flake, heights);
    // Neighbouring levels can share a row; the dot is then drawn again at the same offset, and
    // there is nothing restored to see.
    if (flake.off != at) {
      EXPECT_EQ(screen_byte(run, at), c.covered) << int(c.covered);
    }
  }
}

TEST_F(Snowfall, LandingLeavesTheDotAndRaisesTheGroundWrapping255ToZero) {
  Flake flake{-20, 120, 253, nothing_saved, 0};
  const uint16_t at = place(flake);
  heights[at] = 255;
  step_flake(flake, heights);  // falls to 254, shown over the sky
  // Kept now because the landing step gives the flake a new offset.
  const uint16_t dot = flake.off;
  ASSERT_EQ(screen_byte(run, dot), 255);
  step_flake(flake, heights);  // falls to 255 and lands
  EXPECT_EQ(uint8_t(heights[at]), 0);
  EXPECT_EQ(screen_byte(run, dot), 255) << "the landed flake stays lying where it was shown";
  EXPECT_EQ(flake.fz, respawn_level);
  EXPECT_NE(flake.off, dot);

  // The next flake at that place lands at level 0, high up.
  Flake second{-20, 120, -1, nothing_saved, 0};
  // Falling from -1 to 0 meets the wrapped ground, which rises to 1.
  step_flake(second, heights);
  EXPECT_EQ(uint8_t(heights[at]), 1);
  EXPECT_EQ(second.fz, respawn_level);
}

TEST_F(Snowfall, FlakeBelowItsGroundStartsAgainAtTheTopWithinTheScreen) {
  Flake flake{159, 199, 29, nothing_saved, 0};  // ground 0 under it: already passed
  heights[place(flake)] = 0;
  int respawns = 0;
  // From level 29 it takes 226 steps to reach 255 and one more to start again, so 300 frames leave
  // room.
  for (int frame = 0; frame < 300; ++frame) {
    const int16_t level = flake.fz;
    step_flake(flake, heights);
    EXPECT_LT(flake.off, 64000);
    if (flake.fz == respawn_level) {
      ++respawns;
      EXPECT_EQ(level, 255) << "only once it passed the lowest ground";
      break;
    }
  }
  EXPECT_EQ(respawns, 1);
}

class LandscapeSnow : public ::testing::Test {
 protected:
  int16_t flake_levels(int i) const { return flakes[i].fz; }
  SceneRun run;
};

// With the ground at level 0 everywhere, the nearest slice reaches higher and wider than those
// behind it and hides them.
TEST_F(LandscapeSnow, FlatGroundOfLevelZeroFillsTheNearestSliceRectangle) {
  run.set_song_pos(14);  // no picture: the copy is all zero, and no snow
  run.press_key('k');
  const uint32_t free_before = run.machine().heap.free_bytes();
  landscape_snow();
  EXPECT_EQ(run.frames, 19);
  EXPECT_EQ(run.machine().vga.crtc[0x09], 19);
  EXPECT_EQ(run.machine().heap.free_bytes(), free_before);
  EXPECT_TRUE(run.machine().bios.key_waiting()) << "the key is left for the next scene";
  int wrong = 0;
  for (uint16_t at = 0; at < 64000; ++at) {
    const int x = at % 320, y = at / 320;
    // The bounds are those of slice 199: columns 1 to 318, and rows 38 to 163 for levels 0 and
    // 255. Its colour is 56 + 199 = 255.
    const bool inside = x >= 1 && x <= 318 && y >= 38 && y <= 163;
    wrong += screen_byte(run, at) != (inside ? 255 : 0);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(LandscapeSnow, FarSliceIsNarrowAndNearSlicesCoverItFromBelow) {
  // Row 0 (the farthest slice) at the highest level, every other row at the lowest.
  run.write_file("vaalee.lbm",
                 scenes_test::test_picture([](int, int y) { return y == 0 ? 0 : 255; }));
  run.set_song_pos(14);
  landscape_snow();
  EXPECT_EQ(run.dac(255), (Rgb{60, 60, 60}));
  EXPECT_EQ(run.dac(7), scenes_test::picture_colour(7));
  struct Pixel {
    int x, y;
    uint8_t colour;
  };
  // The far slice starts at row 58 and spans columns 54 to 266 in colour 56. Nearer slices at
  // level 255 begin at row 142 or below, so it stays visible down to row 141; row 163 belongs to
  // the nearest slice.
  for (const Pixel& p : {Pixel{160, 58, 56}, Pixel{160, 57, 0}, Pixel{160, 141, 56},
                         Pixel{54, 100, 56}, Pixel{53, 100, 0}, Pixel{266, 100, 56},
                         Pixel{267, 100, 0}, Pixel{160, 163, 255}, Pixel{160, 164, 0}})
    EXPECT_EQ(screen_byte(run, uint16_t(320 * p.y + p.x)), p.colour) << p.x << "," << p.y;
}

// Flake i comes into play in frame 8 * (i + 1): flake 0 in frame 8, flake 1 in frame 16 and flake
// 199 in frame 1600.
TEST_F(LandscapeSnow, OneMoreFlakeEveryEighthFrameUntilTheCue) {
  run.write_file("vaalee.lbm",
                 scenes_test::test_picture([](int x, int y) { return uint8_t(x + y); }));
  Flake flake0{}, flake1{}, flake199{};
  run.at_frame = [&](int n) {
    // Before frame n runs: frames 1 .. n - 1 are done.
    if (n == 1) {
      // The starting flakes are read inside the first callback, once the scene has set them up,
      // and not before the scene is called.
      flake0 = flakes[0];
      flake1 = flakes[1];
    }
    if (n == 8) {
      EXPECT_EQ(flake_levels(0), flake0.fz) << "not in play for 7 frames";
    }
    if (n == 9) {
      // A saved screen byte shows that the flake has been stepped, since it starts out with
      // nothing_saved.
      EXPECT_NE(flakes[0].under, nothing_saved) << "in play in the 8th frame";
    }
    if (n == 16) {
      EXPECT_EQ(flake_levels(1), flake1.fz);
    }
    if (n == 17) {
      EXPECT_NE(flakes[1].under, nothing_saved);
    }
    if (n == 1600) flake199 = flakes[199];
    if (n == 1600) {
      EXPECT_EQ(flake199.under, nothing_saved);
    }
    if (n == 1601) {
      EXPECT_NE(flakes[199].under, nothing_saved);
    }
    // The snow goes on until this cue, after which the scene runs its 19 closing frames.
    if (n == 1700) run.set_song_pos(14);
  };
  landscape_snow();
  EXPECT_EQ(run.frames, 1700 + 19);
  EXPECT_EQ(run.machine().vga.crtc[0x09], 19);
}

}  // namespace

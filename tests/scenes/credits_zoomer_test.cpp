// The credits run through the machine: the words' boxes, the waits on the song and the wipes.
#include "scenes/credits_zoomer.h"

#include <gtest/gtest.h>

#include "gfx/font.h"
#include "gfx/vga_helpers.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using scenes_test::SceneRun;

constexpr uint8_t title_colour = 7;

// Glyphs whose every row has its own colour: strip row r shows 240 + (r & 15), row 32 is 0.
void fill_striped_glyphs() {
  glyph_buffer = pc::farmalloc(font_buffer_size(32));
  for (uint16_t k = 0; k < 55; ++k) {
    glyph_offset[k] = uint16_t(k * 1024 + 1);
    for (uint16_t y = 0; y < 32; ++y)
      pc::far_memset(glyph_buffer + uint16_t(glyph_offset[k] + 32 * y), uint8_t(240 + (y & 15)),
                     32);
  }
}

class CreditsZoomer : public ::testing::Test {
 protected:
  CreditsZoomer() {
    set_mode13h();
    pc::far_memset(pc::FarPtr{0, pc::memory_map::video_seg}, title_colour, 64000);
    fill_striped_glyphs();
  }
  uint8_t pixel(int x, int y) {
    return run.machine().memory.read8(pc::FarPtr{uint16_t(320 * y + x), 0xA000});
  }
  SceneRun run;
};

TEST_F(CreditsZoomer, FirstFramesDrawTheBoxFromTheTopLeftCorner) {
  run.at_frame = [&](int n) {
    if (n == 2) {
      // Frame 1 of "TUMKA" at (50, 34): w = 1, h = 1, so strip rows 0 and 32 on two rows.
      EXPECT_EQ(pixel(50, 34), 240);
      EXPECT_EQ(pixel(50, 35), 0);
      for (auto [x, y] : {std::pair{51, 34}, {49, 34}, {50, 33}, {50, 36}, {51, 35}})
        EXPECT_EQ(pixel(x, y), title_colour) << x << "," << y;
    }
    if (n == 6) {
      // Frame 5: w = 5, h = 3, four rows from strip rows 0, 10, 21 and 31.
      const int colours[] = {240, 250, 245, 255};
      for (int j = 0; j < 4; ++j) EXPECT_EQ(pixel(50, 34 + j), colours[j]) << j;
      EXPECT_EQ(pixel(50, 38), title_colour);
      EXPECT_EQ(pixel(55, 34), title_colour);
    }
    if (n == 7) run.press_key('x');  // the credits read no keys
    if (n == 160) run.set_song_pos(5);
  };
  credits_zoomer();
  EXPECT_TRUE(run.machine().bios.key_waiting());
}

TEST_F(CreditsZoomer, EachWordEndsAsAFullBoxAtItsCorner) {
  struct Word {
    int last_frame, x0, y0;
    bool last_cell_blank;
  };
  // Group two comes after the first wipe's 55 frames.
  const Word words[] = {{160, 50, 34, false}, {320, 50, 84, true}, {480, 50, 134, true},
                        {695, 30, 34, false}, {855, 30, 84, true}, {1015, 30, 134, true}};
  run.set_song_pos(5);
  int checked = 0;
  run.at_frame = [&](int n) {
    for (const Word& w : words) {
      if (n != w.last_frame + 1) continue;
      ++checked;
      EXPECT_EQ(pixel(w.x0, w.y0), 240) << n;
      EXPECT_EQ(pixel(w.x0, w.y0 + 31), 255) << n;
      EXPECT_EQ(pixel(w.x0, w.y0 + 32), 0) << n;
      EXPECT_EQ(pixel(w.x0 + 159, w.y0), w.last_cell_blank ? 0 : 240) << n;
    }
  };
  credits_zoomer();
  EXPECT_EQ(checked, 6);
}

// On screen, each wipe frame shows the picture moved on by four pixels, with the four columns it
// has just blanked at the left edge and what the earlier frames blanked coming in at the right.
TEST_F(CreditsZoomer, EachWipeFrameShowsTheFourColumnsItBlankedAtTheLeftEdge) {
  run.set_song_pos(5);
  constexpr int first_wipe_frame = 481;  // start address k is set in scene frame 481 + k
  int checked = 0;
  run.at_frame = [&](int n) {
    const int k = n - 1 - first_wipe_frame;  // the frame that ended was shown during frame n - 1
    if (k < 0 || k > 54) return;
    ++checked;
    EXPECT_EQ(run.ended.start, k);
    pc::FrameImage image;
    run.machine().vga.render(image);
    const int line = 20;  // picture row 10, above the words
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.colour(image.index(x, line));
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      ASSERT_EQ(black, x < 4 || x >= 320 - 4 * k) << "wipe frame " << k << " x " << x;
    }
  };
  credits_zoomer();
  EXPECT_EQ(checked, 55);
}

struct SongCase {
  const char* name;
  int16_t first_pos;
  int waits;  // retraces the song keeps the scene waiting before each wipe
};
void PrintTo(const SongCase& c, std::ostream* os) {
  *os << c.name;
}

class CreditsZoomerSong : public CreditsZoomer, public ::testing::WithParamInterface<SongCase> {};

TEST_P(CreditsZoomerSong, WaitsOnTheSongThenWipesEverythingAway) {
  const SongCase& c = GetParam();
  run.set_song_pos(c.first_pos);
  int waited_before_wipe[2] = {-1, -1};
  run.at_other_retrace = [&] {
    const int16_t pos = song_pos;
    if ((run.frames == 480 && pos == 0) || (run.frames == 1015 && pos == 1))
      if (run.retraces_since_frame >= c.waits) run.set_song_pos(int16_t(pos + 1));
  };
  run.at_frame = [&](int n) {
    if (n == 481) waited_before_wipe[0] = run.retraces_since_frame;
    if (n == 1016) waited_before_wipe[1] = run.retraces_since_frame;
    if (n == 536) {
      // The first wipe (start addresses 0 to 54) has blanked linear columns 0 to 219.
      EXPECT_EQ(run.start_address(), 54);
      EXPECT_EQ(pixel(219, 10), 0);
      EXPECT_EQ(pixel(220, 10), title_colour);
    }
  };
  const pc::Regs before = run.machine().cpu.regs;
  const uint32_t free_before = run.machine().heap.free_bytes();
  credits_zoomer();

  EXPECT_EQ(run.frames, 480 + 55 + 480 + 81);
  for (int wipe = 0; wipe < 2; ++wipe) {
    EXPECT_GE(waited_before_wipe[wipe], c.waits) << wipe;
    EXPECT_LE(waited_before_wipe[wipe], c.waits + 2) << wipe;
  }
  EXPECT_EQ(run.start_address(), 134);
  int nonzero = 0;
  for (uint16_t at = 0; at < 64000; ++at)
    nonzero += run.machine().memory.read8(pc::FarPtr{at, 0xA000}) != 0;
  EXPECT_EQ(nonzero, 0);
  // The calls into row_scaler leave the caller's registers and stack as they were.
  const pc::Regs& after = run.machine().cpu.regs;
  EXPECT_EQ(after.es, before.es);
  EXPECT_EQ(after.ds, before.ds);
  EXPECT_EQ(after.si, before.si);
  EXPECT_EQ(after.di, before.di);
  EXPECT_EQ(after.sp, before.sp);
  EXPECT_EQ(run.machine().heap.free_bytes(), free_before);
}

INSTANTIATE_TEST_SUITE_P(, CreditsZoomerSong,
                         ::testing::Values(SongCase{"song_held", 0, 10},
                                           SongCase{"song_ahead", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

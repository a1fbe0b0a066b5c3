// The picture warp run through the machine: its pages, its colours, its cue and its key.
#include "scenes/picture_warp.h"

#include <gtest/gtest.h>

#include "scenes/line_copier.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using scenes_test::Rgb;
using scenes_test::SceneRun;

class PictureWarp : public ::testing::Test {
 protected:
  PictureWarp() { run.write_file("blasma.lbm", scenes_test::test_picture()); }
  // Whether any cell of the 4000-byte page at `start` differs from 0, in any plane.
  bool page_drawn(uint16_t start) const {
    for (int plane = 0; plane < 4; ++plane)
      for (uint16_t at = start; at < start + 4000; ++at)
        if (run_vga().plane_byte(plane, at) != 0) return true;
    return false;
  }
  const pc::Vga& run_vga() const { return const_cast<SceneRun&>(run).machine().vga; }
  int black_cycling_entries() const {
    int black = 0;
    for (int i = 16; i < 80; ++i) black += run.dac(i) == Rgb{0, 0, 0};
    return black;
  }
  SceneRun run;
};

TEST_F(PictureWarp, ShowsTheClearedPageFirstThenEachPageDrawnTheFrameBefore) {
  run.at_frame = [&](int n) {
    if (n == 2) {
      // Frame 1 showed page 0, never drawn, and drew page 1.
      EXPECT_EQ(run.start_address(), 0);
      EXPECT_FALSE(page_drawn(0));
      EXPECT_TRUE(page_drawn(16000));
      // Every line's first two cells come from the same source byte.
      for (uint16_t line = 0; line < 50; ++line) {
        const uint16_t at = uint16_t(16000 + 80 * line);
        EXPECT_EQ(run_vga().plane_byte(0, at), run_vga().plane_byte(0, at + 1)) << line;
      }
      // Four equal pixels per cell: the same byte in every plane.
      for (int plane = 1; plane < 4; ++plane)
        EXPECT_EQ(run_vga().plane_byte(plane, 16123), run_vga().plane_byte(0, 16123));
    }
    if (n == 3) {
      EXPECT_EQ(run.start_address(), 16000);
    }
    if (n == 4) {
      EXPECT_EQ(run.start_address(), 0);
      run.press_key('q');
    }
  };
  const uint32_t free_before = run.machine().heap.free_bytes();
  picture_warp();
  EXPECT_EQ(run.frames, 5);
  EXPECT_FALSE(run.machine().bios.key_waiting()) << "the key is consumed";
  EXPECT_EQ(run.machine().heap.free_bytes(), free_before);
  EXPECT_EQ(run.machine().vga.crtc[0x09] & 0x1F, 7);
  // Five DAC writes, each one entry further on: entry 16 shows what entry 20 held.
  EXPECT_EQ(run.dac(16), scenes_test::picture_colour(20));
  EXPECT_EQ(run.dac(79), scenes_test::picture_colour(19));
}

// What the viewer sees in each frame, from the rendered picture: from the second frame on, the
// page the scene drew in the frame before (the one whose cells changed then), in the colours it
// wrote after this frame's wait_frame, turned one entry further each frame.
TEST_F(PictureWarp, EachFrameShowsThePageDrawnTheFrameBeforeInThisFramesColours) {
  using Page = std::vector<uint8_t>;
  const auto read_page = [&](uint16_t start) {
    Page cells(4000);
    for (uint16_t i = 0; i < 4000; ++i) cells[i] = run_vga().plane_byte(0, uint16_t(start + i));
    return cells;
  };
  const auto widen = [](Rgb c) {
    for (uint8_t& v : c) v = uint8_t(v << 2 | v >> 4);
    return c;
  };
  // pages[m]: both pages at the retrace that ends wait_frame m; pages[0] before the first.
  std::vector<std::array<Page, 2>> pages{{Page(4000, 0), Page(4000, 0)}};
  constexpr int last_frame = 8;
  run.at_frame = [&](int n) {
    pages.push_back({read_page(0), read_page(16000)});
    if (n == last_frame) run.press_key('q');
    if (n < 2) return;  // the frame that ended came before the scene's first
    // The frame that just ended was on screen while the scene ran its frame n - 1.
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(run.dac(16 + i), scenes_test::picture_colour(16 + (i + n - 2) % 64)) << n;
    // Frame n - 2 drew the page that changed between retraces n - 2 and n - 1; the first frame
    // shows page 0, still clear.
    const int shown = n == 2 ? 0 : int(pages[n - 1][1] != pages[n - 2][1]);
    EXPECT_EQ(run.ended.start, 16000 * shown) << n;
    pc::FrameImage image;
    run_vga().render(image);
    const Page& cells = pages[n][shown];
    for (int line = 0; line < pc::FrameImage::height; ++line)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.colour(image.index(x, line));
        ASSERT_EQ((Rgb{p[0], p[1], p[2]}), widen(run.dac(cells[line / 8 * 80 + x / 4])))
            << "frame " << n << " x " << x << " line " << line;
      }
  };
  picture_warp();
  EXPECT_EQ(run.frames, last_frame + 1);
}

struct DrainCase {
  const char* name;
  std::vector<std::pair<int, int16_t>> song;  // (frame, song_pos set at its retrace)
  int key_at;                                 // frame at whose retrace a key comes; 0 = none
  int frames;
  int black;  // cycling entries black at the end
};
void PrintTo(const DrainCase& c, std::ostream* os) {
  *os << c.name;
}

class PictureWarpDrain : public PictureWarp, public ::testing::WithParamInterface<DrainCase> {};

TEST_P(PictureWarpDrain, StartsOnceAfterPositionFiveAndLasts64Frames) {
  const DrainCase& c = GetParam();
  run.at_frame = [&](int n) {
    for (auto [frame, pos] : c.song)
      if (frame == n) run.set_song_pos(pos);
    if (n == c.key_at) run.press_key(' ');
  };
  picture_warp();
  EXPECT_EQ(run.frames, c.frames);
  EXPECT_EQ(black_cycling_entries(), c.black);
}

INSTANTIATE_TEST_SUITE_P(
    , PictureWarpDrain,
    ::testing::Values(
        // Position 5 is not past the cue: only the key ends the scene.
        DrainCase{"position_5_waits_for_a_key", {{1, 5}}, 100, 101, 0},
        // The n-th drain frame shows n - 1 black entries; the scene ends after the 64th.
        DrainCase{"position_6_drains", {{10, 6}}, 0, 74, 63},
        DrainCase{
            "later_positions_change_nothing", {{10, 6}, {30, 7}, {40, 5}, {50, 6}}, 0, 74, 63},
        // A key in the drain ends the scene at the end of the frame that sees it.
        DrainCase{"key_during_the_drain", {{10, 6}}, 20, 21, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureWarp, KeyWaitingDuringTickZeroIsSeenOnALaterFrame) {
  int frames_at_key = 0;
  run.at_frame = [&](int n) {
    if (n != 5) return;
    run.machine().memory.write16(pc::FarPtr{pc::Bios::tick_count, 0}, 0);
    run.press_key('k');
    frames_at_key = n;
  };
  picture_warp();
  EXPECT_GT(run.frames, frames_at_key + 1) << "not seen in the frame the tick word was 0";
  EXPECT_LE(run.frames, frames_at_key + 6) << "seen once the next timer tick came";
}

TEST(KeyWaiting, ReadsTheBiosBufferAndTheTickWordWithoutTakingTheKey) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  const pc::FarPtr tick{pc::Bios::tick_count, 0};
  machine.memory.write16(tick, 1);
  EXPECT_EQ(key_waiting(), 0);
  machine.bios.push_key('a', 0x1E);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(key_waiting(), 1);
  machine.memory.write16(tick, 0);
  EXPECT_EQ(key_waiting(), 0);
  machine.memory.write16(tick, 0x8000);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(pc::getch(), 'a');
  EXPECT_EQ(key_waiting(), 0);
}

}  // namespace

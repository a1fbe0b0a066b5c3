// The watch on the show's cues: the song's round found from its row steps, and a cue the round
// never meets reported once while the show waits for it.
#include "host/run/cue_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Row steps through positions first..last, `rows` rows each, each position its own pattern.
void play(host::CueWatch& watch, int first, int last, int rows = 2) {
  for (int pos = first; pos <= last; ++pos)
    for (int row = 0; row < rows; ++row)
      watch.row_stepped({int16_t(pos), uint16_t(row), uint16_t(pos), int16_t(pos)});
}

// A test of the cue that found the song short of it, as the show's cue tests note it.
SongCue tested(SongCue cue) {
  static uint64_t misses = 0;
  cue.misses = ++misses;
  return cue;
}

TEST(CueWatch, ACueTheRoundNeverMeetsIsReportedOnceTheSongHasComeRound) {
  host::CueWatch watch;
  std::string warning;
  const SongCue six{.pos = 6};
  play(watch, 0, 4);
  EXPECT_FALSE(watch.waits_in_vain(tested(six), warning));  // the song may yet go further
  play(watch, 0, 0);                                        // position 0, row 0 again
  EXPECT_TRUE(watch.waits_in_vain(tested(six), warning));
  EXPECT_EQ(warning,
            "the show waits for the song to reach position 6, and this module never plays it: "
            "its song goes round positions 0-4");
  const SongCue again = tested(six);
  EXPECT_TRUE(watch.waits_in_vain(again, warning));
  EXPECT_EQ(warning, "");  // said once
  // Not tested since the last frame: the show is not waiting for it now.
  EXPECT_FALSE(watch.waits_in_vain(again, warning));
}

TEST(CueWatch, OnlyTheRoundCountsNotThePositionsBeforeIt) {
  // 0, a jump to 10 and 11, a jump back to 1, then 1-4 for ever.
  host::CueWatch watch;
  std::string warning;
  play(watch, 0, 0);
  play(watch, 10, 11);
  play(watch, 1, 4);
  play(watch, 1, 1);
  const struct {
    SongCue cue;
    bool in_vain;
  } cases[] = {
      {{.pos = 4}, false},
      {{.pos = 5}, true},  // though 10 and 11 were played, before the round
      {{.pos = 1, .leave = true}, false},
      {{.pos = 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(watch.waits_in_vain(tested(c.cue), warning), c.in_vain) << c.cue.pos;
}

TEST(CueWatch, ASongThatNeverLeavesAPosition) {
  host::CueWatch watch;
  std::string warning;
  for (int i = 0; i < 3; ++i) watch.row_stepped({18, 63, 1, 18});  // each row step leaves it at 18
  EXPECT_TRUE(watch.waits_in_vain(tested({.pos = 18, .leave = true}), warning));
  EXPECT_EQ(warning,
            "the show waits for the song to leave position 18, and this module never does: "
            "its song stays at position 18");
  EXPECT_FALSE(watch.waits_in_vain(tested({.pos = 18}), warning));
}

// A jump to position 0 leaves song_pos at -1 until the next row step: the show sees it, but
// the warning names the positions the song plays.
TEST(CueWatch, TheWarningNamesThePositionsPlayedNotAJumpsMark) {
  host::CueWatch watch;
  std::string warning;
  for (int round = 0; round < 2; ++round) {
    play(watch, 0, 13);
    watch.row_stepped({14, 0, 14, 14});
    watch.row_stepped({-1, 63, 14, 14});  // B00 on the last row of position 14
  }
  EXPECT_TRUE(watch.waits_in_vain(tested({.pos = 19}), warning));
  EXPECT_EQ(warning,
            "the show waits for the song to reach position 19, and this module never plays it: "
            "its song goes round positions 0-14");
}

}  // namespace

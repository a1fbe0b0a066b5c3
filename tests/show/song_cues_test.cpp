// Modules whose song never reaches a position the show waits for: headless, the run says which
// and ends with status 5 as soon as the song has come round, instead of waiting for ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/mod_builder.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string err;
  uint64_t last_frame = 0;
};

class SongCues : public ::testing::Test {
 protected:
  SongCues() { fs::copy(fs::path(TUMKA_SOURCE_DIR) / "assets", dir); }

  Outcome run_with(const modfile::Builder& mod, const std::string& args = "") {
    scratch.write("physical.mod", mod.bytes());
    const std::string trace = (dir / "t.tsv").string(), err = (dir / "err").string();
    Outcome o;
    o.status = test_support::run_tumka("--headless --keys 5Y --data " + dir.string() + " --trace " +
                                       trace + " " + args + " >/dev/null 2>" + err)
                   .status;
    std::ifstream e(err);
    o.err.assign(std::istreambuf_iterator<char>(e), {});
    std::ifstream t(trace);
    for (std::string line; std::getline(t, line);)
      o.last_frame = std::strtoull(line.c_str(), 0, 10);
    return o;
  }

  test_support::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
};

// Five positions of an empty pattern at speed 6 and 125 BPM: 161280 samples at 21000 Hz each,
// so the song comes round at sample 806400, mixed for frame 2688.
modfile::Builder five_positions() {
  modfile::Builder mod;
  mod.order({0, 0, 0, 0, 0}, 5);
  return mod;
}

TEST_F(SongCues, AFivePositionSongEndsTheRunOnceItHasComeRound) {
  const Outcome o = run_with(five_positions());
  EXPECT_EQ(o.status, 5);
  EXPECT_EQ(o.err,
            "tumka: the show waits for the song to reach position 6, and this module never plays "
            "it: its song goes round positions 0-4\n");
  EXPECT_GE(o.last_frame, 2688u);
  EXPECT_LE(o.last_frame, 2692u);
}

TEST_F(SongCues, AKeyToComeMayCutTheSceneShortSoTheRunWaitsForIt) {
  // The key ends the picture warp; the particle reveal then waits for position 9 in vain.
  const Outcome o = run_with(five_positions(), "--key-at 3000:space");
  EXPECT_EQ(o.status, 5);
  EXPECT_EQ(o.err,
            "tumka: the show waits for the song to reach position 6, and this module never plays "
            "it: its song goes round positions 0-4\n"
            "tumka: the show waits for the song to reach position 9, and this module never plays "
            "it: its song goes round positions 0-4\n");
  EXPECT_GT(o.last_frame, 3000u);
}

TEST_F(SongCues, ASongHeldAtPosition18KeepsTheFinalWaitForEver) {
  // 20 positions at speed 1 and 255 BPM; position 19 jumps back to 19 at once, so song_pos
  // reads 18 (the jump's target less one) from then on.
  modfile::Builder mod;
  mod.cell(0, 0, 0, {.effect = 0xF, .parameter = 0x01});
  mod.cell(0, 0, 1, {.effect = 0xF, .parameter = 0xFF});
  mod.cell(1, 0, 0, {.effect = 0xB, .parameter = 19});
  std::vector<uint8_t> order(19, 0);
  order.push_back(1);
  mod.order(order, 20);
  const Outcome o = run_with(mod);
  EXPECT_EQ(o.status, 5);
  EXPECT_EQ(o.err,
            "tumka: the show waits for the song to leave position 18, and this module never "
            "does: its song stays at position 18\n");
}

}  // namespace

// `tumka mod` as a user runs it: the row timeline, the WAV, and what it says about bad files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/music/mod_builder.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

using Result = test_support::CommandResult;

Result run_mod(const std::string& args) {
  return test_support::run_tumka("mod " + args + " 2>&1");
}

class ModCommand : public ::testing::Test {
 protected:
  ModCommand()
      : dir(fs::temp_directory_path() /
            ("tumka_mod_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(dir);
  }
  ~ModCommand() override { fs::remove_all(dir); }
  std::string write(const modfile::Builder& mod) {
    modfile::write_file(dir / "song.mod", mod.bytes());
    return (dir / "song.mod").string();
  }
  static modfile::Builder two_positions() {
    modfile::Builder mod;
    mod.instrument(1).length_words = 100;
    mod.instrument(1).data.assign(200, 50);
    mod.cell(0, 0, 0, {.instrument = 1, .period = 428});
    mod.order({0, 0}, 2);
    return mod;
  }
  fs::path dir;
};

TEST_F(ModCommand, TimelineHasALinePerRowUntilTheSongWraps) {
  modfile::Builder mod = two_positions();
  mod.cell(0, 10, 1, {.effect = 0xF, .parameter = 0x03});  // speed 3 from row 10
  const Result r = run_mod(write(mod) + " --timeline");
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "sample\tpos\trow");
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 128u);
  EXPECT_EQ(rows[0], "0\t0\t0");
  EXPECT_EQ(rows[1], "2520\t0\t1");     // 6 ticks of 420 samples
  EXPECT_EQ(rows[11], "26460\t0\t11");  // row 10 already at 3 ticks
  // Position 0: 10 rows of 2520 samples, 54 of 1260; position 1 keeps speed 3 from the start.
  EXPECT_EQ(rows[127], "172620\t1\t63");
}

// A row with a break or a jump shows as the row that played, and the next line as the row the
// effect led to.
TEST_F(ModCommand, TimelineShowsTheRowsAsTheyWerePlayedThroughBreaksAndJumps) {
  modfile::Builder mod = two_positions();
  mod.order({0, 1, 2}, 3);
  mod.cell(0, 2, 0, {.effect = 0xD, .parameter = 0x10});   // to row 10 of position 1
  mod.cell(1, 12, 1, {.effect = 0xB, .parameter = 0x02});  // to position 2 ...
  mod.cell(1, 12, 3, {.effect = 0xD, .parameter = 0x05});  // ... at its row 5
  mod.cell(2, 0, 0, {});
  const Result r = run_mod(write(mod) + " --timeline");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> expected = {"sample\tpos\trow"};
  const std::pair<int, int> played[] = {{0, 0}, {0, 1}, {0, 2}, {1, 10}, {1, 11}, {1, 12}};
  for (auto [pos, row] : played)
    expected.push_back(std::to_string(pos) + "\t" + std::to_string(row));
  for (int row = 5; row < 64; ++row) expected.push_back("2\t" + std::to_string(row));
  std::istringstream lines(r.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], std::to_string((i - 1) * 2520) + "\t" + expected[i]) << i;
}

TEST_F(ModCommand, WavHoldsTheSongToItsEndOrTheGivenSeconds) {
  const std::string song = write(two_positions());
  const fs::path wav = dir / "out.wav";
  EXPECT_EQ(run_mod(song + " --rate 8000 --wav " + wav.string()).status, 0);
  EXPECT_EQ(fs::file_size(wav), 44u + 128 * 6 * 160);
  EXPECT_EQ(run_mod(song + " --seconds 1 --wav " + wav.string()).status, 0);
  EXPECT_EQ(fs::file_size(wav), 44u + 21000);
  // Into a pipe the header cannot be patched at the end: its sizes say "to the end of the data".
  const Result piped =
      test_support::run_tumka("mod " + song + " --seconds 1 --wav /dev/stdout | cat");
  ASSERT_EQ(piped.out.size(), 44u + 21000);
  EXPECT_EQ(piped.out.substr(0, 8), std::string("RIFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(piped.out.substr(36, 8), std::string("data\xFF\xFF\xFF\xFF", 8));
}

TEST_F(ModCommand, BadFilesAndRates) {
  const std::string song = write(two_positions());
  modfile::write_file(dir / "short.mod", std::vector<uint8_t>(100, 0));
  modfile::Builder empty = two_positions();
  empty.order({0}, 0);
  modfile::write_file(dir / "empty.mod", empty.bytes());

  EXPECT_EQ(run_mod((dir / "missing.mod").string() + " --no-audio").out, "");
  EXPECT_EQ(run_mod((dir / "missing.mod").string() + " --no-audio").status, 0);
  const Result bad_rate = run_mod(song + " --rate 4095 --no-audio");
  EXPECT_EQ(bad_rate.status, 0);
  EXPECT_EQ(bad_rate.out, "Invalid rate!\n");
  const Result short_file = run_mod((dir / "short.mod").string() + " --no-audio");
  EXPECT_EQ(short_file.status, 2);
  EXPECT_NE(short_file.out.find("is not a module"), std::string::npos);
  const Result empty_song = run_mod((dir / "empty.mod").string() + " --no-audio");
  EXPECT_EQ(empty_song.status, 1);
  EXPECT_EQ(empty_song.out, "Heh! A bit odd MOD!\n");
}

}  // namespace

// `tumka mod` as a user runs it: the row timeline, the WAV, the header, what it says about bad
// files, several files, signals, and the player's keys and status line in a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/mod_builder.h"
#include "tests/support/pty_process.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Result = test_support::CommandResult;

Result run_mod(const std::string& args) {
  return test_support::run_tumka("mod " + args + " </dev/null");
}

class ModCommand : public ::testing::Test {
 protected:
  std::string write(const modfile::Builder& mod, const std::string& name = "song.mod") {
    return scratch.write(name, mod.bytes()).string();
  }
  // Two positions of 64 rows at speed 6: 15.4 s at 21000 Hz.
  static modfile::Builder two_positions(const std::string& tag = "M.K.") {
    modfile::Builder mod(tag);
    mod.title("two positions");
    mod.instrument(1).name = "square";
    mod.instrument(3).name = "noise";
    mod.instrument(1).length_words = 100;
    mod.instrument(1).data.assign(200, 50);
    mod.cell(0, 0, 0, {.instrument = 1, .period = 428});
    mod.order({0, 0}, 2);
    return mod;
  }
  test_support::ScratchFolder scratch{"mod"};
  const fs::path& dir = scratch.path();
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
  EXPECT_EQ(run_mod(song + " --seconds 0.5 --wav " + wav.string()).status, 0);
  EXPECT_EQ(fs::file_size(wav), 44u + 10500);
  // Into a pipe the header cannot be patched at the end: its sizes say "to the end of the data".
  const Result piped =
      test_support::run_tumka("mod " + song + " --seconds 1 --wav /dev/stdout | cat");
  ASSERT_EQ(piped.out.size(), 44u + 21000);
  EXPECT_EQ(piped.out.substr(0, 8), std::string("RIFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(piped.out.substr(36, 8), std::string("data\xFF\xFF\xFF\xFF", 8));
}

TEST_F(ModCommand, HeaderTellsWhatTheModuleHoldsAndHowLongItPlays) {
  const std::string song = write(two_positions());
  const Result r = run_mod(song + " --no-audio");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "File:      " + song +
                       "\n"
                       "Title:     two positions\n"
                       "Type:      M.K., 31 instruments\n"
                       "Song:      2 positions, 1 patterns, 0:15.4 at 21000 Hz\n"
                       "Samples:    1 square\n"
                       "            3 noise\n");
  // The length is the song's as this engine plays it, whatever limits the run.
  EXPECT_NE(run_mod(song + " --no-audio --rate 8000 --seconds 1").err.find("0:15.4 at 8000 Hz"),
            std::string::npos);
  modfile::Builder endless = two_positions();
  endless.cell(0, 63, 2, {.effect = 0xB, .parameter = 0});  // back to position 0 for ever
  EXPECT_NE(run_mod(write(endless, "endless.mod") + " --no-audio --seconds 2")
                .err.find("more than an hour"),
            std::string::npos);
  const Result quiet = run_mod(song + " --no-audio --quiet");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// The song ends where a row step runs past its last position, whether its rows run out or a
// break or a jump leads there; a break or a jump to a position of the song does not end it.
TEST_F(ModCommand, TheSongEndsWhereItRunsPastItsLastPosition) {
  const struct {
    const char* what;
    int pos, row;
    modfile::Cell cell;
    const char* length;
  } cases[] = {
      {"a break on the last position", 1, 31, {.effect = 0xD}, "0:11.5 at"},
      {"a jump to the song's length", 1, 31, {.effect = 0xB, .parameter = 2}, "0:11.5 at"},
      {"a break to the next position", 0, 31, {.effect = 0xD}, "0:11.5 at"},
      {"a jump back into the song", 1, 63, {.effect = 0xB, .parameter = 1}, "more than an hour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    modfile::Builder mod = two_positions();
    mod.order({0, 1}, 2);
    mod.cell(1, 0, 0, {});
    mod.cell(c.pos, c.row, 2, c.cell);  // each position its own pattern
    EXPECT_NE(run_mod(write(mod) + " --no-audio --seconds 1").err.find(c.length),
              std::string::npos);
  }
}

// One line on standard error naming the file and the reason, nothing on standard output.
TEST_F(ModCommand, BadFilesAreNamedWithTheirReason) {
  scratch.write("short.mod", std::vector<uint8_t>(100, 0));
  modfile::Builder empty = two_positions();
  empty.order({0}, 0);
  write(empty, "empty.mod");
  modfile::Builder eight = two_positions("8CHN");
  eight.order({0}, 0);
  write(eight, "eight.mod");
  fs::create_directories(dir / "folder.mod");
  ASSERT_EQ(::mkfifo((dir / "pipe.mod").c_str(), 0600), 0);
  const struct {
    const char* file;
    int status;
    std::string says;
  } cases[] = {
      {"missing.mod", 2, "missing.mod: No such file or directory"},
      {"folder.mod", 2, "folder.mod: Is a directory"},
      {"pipe.mod", 2, "pipe.mod: Is a FIFO, not a regular file"},
      {"short.mod", 2,
       "short.mod: not a module: 100 bytes, shorter than the 600 bytes of its headers"},
      {"empty.mod", 1, "empty.mod: its song is empty (song length 0)"},
      {"eight.mod", 1,
       "eight.mod: its song is empty (song length 0); its tag '8CHN' marks a module of 8 "
       "channels; the show plays four"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (dir / c.file).string();
    const Result r = run_mod(path + " --no-audio");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tumka: " + (dir / c.says).string() + "\n");
  }
}

TEST_F(ModCommand, SeveralFilesPlayOneAfterTheOther) {
  const std::string a = write(two_positions(), "a.mod"), b = write(two_positions(), "b.mod");
  const Result r = run_mod(a + " " + (dir / "missing.mod").string() + " " + b + " --no-audio");
  EXPECT_EQ(r.status, 2) << "the first failure's status";
  EXPECT_NE(r.err.find("File:      " + a), std::string::npos);
  EXPECT_NE(r.err.find("missing.mod: No such file or directory"), std::string::npos);
  EXPECT_NE(r.err.find("File:      " + b), std::string::npos);
}

// Ctrl-C and SIGTERM stop it whether it mixes alone or plays on a sound device.
TEST_F(ModCommand, SignalsStopItWithTheirStatuses) {
  modfile::Builder endless = two_positions();
  endless.cell(0, 63, 2, {.effect = 0xB, .parameter = 0});
  const std::string song = write(endless);
  const struct {
    const char* how;
    const char* signal;
    int status;
  } cases[] = {
      {"--no-audio", "INT", 130},
      {"--no-audio", "TERM", 143},
      {"", "INT", 130},
      {"", "TERM", 143},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.signal);
    EXPECT_EQ(test_support::tumka_status_after_signal("mod " + song + " --seconds 86400 " + c.how,
                                                      c.signal),
              c.status);
  }
}

// In a terminal: a status line while it plays, Right a position on, space pauses, q quits, and
// the terminal is left as it was found.
TEST_F(ModCommand, KeysAndStatusLineInATerminal) {
  const std::string song = write(two_positions());
  test_support::PtyProcess p("mod " + song + " 2>&1");
  const termios before = p.modes();
  ASSERT_TRUE(p.wait_for("pos 0/2"));
  EXPECT_FALSE(p.modes().c_lflag & ICANON) << "raw while playing";
  p.type("\x1b[C");
  EXPECT_TRUE(p.wait_for("pos 1/2"));
  p.type(" ");
  EXPECT_TRUE(p.wait_for("(paused)"));
  p.type("q");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_EQ(p.modes().c_lflag, before.c_lflag);
}

TEST_F(ModCommand, CtrlCInATerminalRestoresItAndEndsWith130) {
  const std::string song = write(two_positions());
  test_support::PtyProcess p("mod " + song + " 2>&1");
  const termios before = p.modes();
  ASSERT_TRUE(p.wait_for("pos 0/2"));
  p.type("\x03");
  EXPECT_EQ(p.wait_exit(), 130);
  EXPECT_EQ(p.modes().c_lflag, before.c_lflag);
}

TEST_F(ModCommand, WritingShowsProgressInATerminal) {
  const std::string song = write(two_positions());
  test_support::PtyProcess p("mod " + song + " --wav " + (dir / "out.wav").string() + " 2>&1");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_NE(p.screen().find("writing " + (dir / "out.wav").string()), std::string::npos);
}

}  // namespace

// `tumka mod` as a user runs it: the row timeline, the WAV, the header, what it says about bad
// files, several files, signals, and the player's keys and status line in a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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
  // Four positions, each its own pattern: 30.7 s at 21000 Hz.
  static modfile::Builder four_positions() {
    modfile::Builder mod = two_positions();
    mod.order({0, 1, 2, 3}, 4);
    for (int p = 1; p < 4; ++p) mod.cell(p, 0, 0, {.instrument = 1, .period = 428});
    return mod;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  test_support::ScratchFolder scratch{"mod"};
  const fs::path& dir = scratch.path();
};

uint64_t wav_data_bytes(const fs::path& wav) {
  return fs::exists(wav) ? fs::file_size(wav) - 44 : 0;
}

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
      {"a jump back into the song",
       1,
       63,
       {.effect = 0xB, .parameter = 1},
       "0:15.4 at 21000 Hz\nLoop:      then back to position 1, row 0 (0:07.7)"},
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
      {"eight.mod", 2, "eight.mod: an 8-channel module; this player plays 4-channel modules"},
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
    EXPECT_EQ(
        test_support::tumka_status_after_signal("mod " + song + " --loop inf " + c.how, c.signal),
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

// A song that jumps back into itself ends where it would go round again: the header, the
// timeline and the WAV end there; --loop plays the loop again, --seconds still caps it.
TEST_F(ModCommand, ASongThatJumpsBackEndsAtItsLoop) {
  modfile::Builder mod = four_positions();
  mod.cell(3, 63, 2, {.effect = 0xB, .parameter = 1});  // back to position 1: 3 positions round
  const std::string song = write(mod);
  const uint64_t position = 64 * 6 * 420;  // samples at 21000 Hz
  const struct {
    const char* args;
    uint64_t samples;
  } cases[] = {
      {"", 4 * position},
      {"--loop 1", 7 * position},
      {"--loop 2", 10 * position},
      {"--loop 2 --seconds 40", 40 * 21000},
      {"--loop inf --seconds 50", 50 * 21000},
  };
  const fs::path wav = dir / "out.wav";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = run_mod(song + " --wav " + wav.string() + " " + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(wav_data_bytes(wav), c.samples);
  }
  const Result header = run_mod(song + " --no-audio --seconds 0.1");
  EXPECT_NE(header.err.find("Song:      4 positions, 4 patterns, 0:30.7 at 21000 Hz\n"
                            "Loop:      then back to position 1, row 0 (0:07.7)\n"),
            std::string::npos)
      << header.err;
  std::istringstream timeline(run_mod(song + " --timeline").out);
  std::string line, last;
  int rows = -1;  // the column names first
  while (std::getline(timeline, line)) ++rows, last = line;
  EXPECT_EQ(rows, 4 * 64);
  EXPECT_EQ(last, std::to_string(4 * position - 2520) + "\t3\t63");
}

// What the show's loader cannot play is refused before anything plays (no WAV is begun), with
// the reason in the user's terms; --force plays it anyway, and a real 15-instrument module
// still plays.
TEST_F(ModCommand, OtherFormatsAreRefusedBeforeAnythingPlays) {
  write(two_positions("6CHN"), "six.mod");
  write(two_positions("8CHN"), "eight.mod");
  write(two_positions("M!K!"), "many.mod");
  std::vector<uint8_t> xm(4000, 0);
  const std::string xm_mark = "Extended Module: a song";
  std::copy(xm_mark.begin(), xm_mark.end(), xm.begin());
  scratch.write("song.xm", xm);
  std::vector<uint8_t> noise(5000);
  std::mt19937 random(7);
  for (uint8_t& b : noise) b = uint8_t(random());
  scratch.write("noise.mod", noise);
  modfile::Builder old("");  // 15 instruments, no tag
  old.instrument(1).length_words = 100;
  old.cell(0, 0, 0, {.instrument = 1, .period = 428});
  write(old, "old.mod");
  // Another tracker's tag where a 15-instrument module has its pattern data (row 30 of the
  // first pattern): the show's loader plays those bytes as a cell.
  std::vector<uint8_t> tagged = old.bytes();
  std::copy_n("6CHN", 4, tagged.begin() + 1080);
  scratch.write("tagged.mod", tagged);
  const struct {
    const char* file;
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"six.mod", "", 2, "six.mod: a 6-channel module; this player plays 4-channel modules"},
      {"eight.mod", "", 2, "eight.mod: an 8-channel module; this player plays 4-channel modules"},
      {"many.mod", "", 2, "many.mod: its tag 'M!K!' is not M.K. or FLT4"},
      {"song.xm", "", 2, "song.xm: an XM module, not a ProTracker-style one"},
      {"noise.mod", "", 2, "noise.mod: does not look like a module"},
      {"old.mod", "", 0, "Type:      15 instruments\n"},
      {"tagged.mod", "", 2, "tagged.mod: a 6-channel module"},
      {"tagged.mod", "--force", 0, "(played with --force: a 6-channel module"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.args);
    const fs::path wav = dir / "out.wav";
    fs::remove(wav);
    const Result r =
        run_mod((dir / c.file).string() + " --seconds 1 --wav " + wav.string() + " " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(wav), c.status == 0);
  }
}

// A module that cannot be played leaves a WAV file of that name as it was.
TEST_F(ModCommand, AnUnusableModuleLeavesTheWavFileAlone) {
  const fs::path keep = dir / "keep.wav";
  modfile::Builder empty = two_positions();
  empty.order({0}, 0);
  write(empty, "empty.mod");
  write(two_positions("6CHN"), "six.mod");
  const struct {
    const char* file;
    int status;
  } cases[] = {{"typo.mod", 2}, {"empty.mod", 1}, {"six.mod", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(keep, std::ios::binary) << "a recording of its own";
    EXPECT_EQ(run_mod((dir / c.file).string() + " --wav " + keep.string()).status, c.status);
    EXPECT_EQ(read(keep), "a recording of its own");
  }
}

// The effects the engine does not play are named in the header with the rows that use them.
TEST_F(ModCommand, TheEffectsTheEngineIgnoresAreNamed) {
  modfile::Builder mod = two_positions();
  mod.cell(0, 10, 1, {.effect = 0xE, .parameter = 0x60});  // a loop's start does nothing alone
  mod.cell(0, 20, 1, {.effect = 0xE, .parameter = 0x62});
  mod.cell(0, 30, 2, {.effect = 0xE, .parameter = 0x62});
  mod.cell(0, 40, 3, {.effect = 0xE, .parameter = 0xE4});
  mod.cell(0, 40, 0, {.effect = 0xE, .parameter = 0xA1});  // fine volume: played
  const std::string song = write(mod);
  for (const char* how : {"--no-audio --seconds 0.1", "--info"}) {
    SCOPED_TRACE(how);
    EXPECT_NE(run_mod(song + " " + how)
                  .err.find("Ignores:   E6x pattern loop (2 rows), EEx pattern delay (1 row)\n"),
              std::string::npos);
  }
}

TEST_F(ModCommand, InfoPrintsTheSampleTableAndPlaysNothing) {
  modfile::Builder mod = two_positions();
  mod.instrument(1).finetune = 0x0F;
  mod.instrument(1).volume = 40;
  mod.instrument(1).loop_start_words = 10;
  mod.instrument(1).loop_length_words = 20;
  const std::string song = write(mod);
  // No sound device is needed: nothing plays.
  const Result r = test_support::run_tumka("mod " + song + " --info </dev/null");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.err.find("Song:      2 positions, 1 patterns, 0:15.4 at 21000 Hz\n"
                 "Samples:   no  name                    length  loop at  loop len  vol  fine\n"
                 "            1  square                     200       20        40   40    -1\n"
                 "            3  noise                        0        0         2   64    +0\n"),
      std::string::npos)
      << r.err;
}

// --wav-rate: 16-bit at the rate asked, each of the mixer's samples held until the next.
TEST_F(ModCommand, WavRateWritesSixteenBitsHeldFromTheMixersSamples) {
  const std::string song = write(two_positions());
  const fs::path own = dir / "own.wav", high = dir / "high.wav";
  ASSERT_EQ(run_mod(song + " --rate 8000 --seconds 2 --wav " + own.string()).status, 0);
  ASSERT_EQ(run_mod(song + " --rate 8000 --seconds 2 --wav " + high.string() + " --wav-rate 48000")
                .status,
            0);
  const std::string bytes = read(own), words = read(high);
  ASSERT_EQ(bytes.size(), 44u + 16000);
  ASSERT_EQ(words.size(), 44u + 2 * 96000);
  EXPECT_EQ(words.substr(22, 2), std::string("\x01\x00", 2));          // mono
  EXPECT_EQ(words.substr(24, 4), std::string("\x80\xBB\x00\x00", 4));  // 48000 Hz
  EXPECT_EQ(words.substr(34, 2), std::string("\x10\x00", 2));          // 16 bits
  for (size_t k = 0; k < 96000; ++k) {
    const int16_t s = int16_t(uint8_t(words[44 + 2 * k]) | uint8_t(words[45 + 2 * k]) << 8);
    ASSERT_EQ(s, (int(uint8_t(bytes[44 + k / 6])) - 128) * 256) << k;
  }
  const fs::path cd = dir / "cd.wav";
  ASSERT_EQ(run_mod(song + " --seconds 1 --wav " + cd.string() + " --wav-rate 44100").status, 0);
  EXPECT_EQ(wav_data_bytes(cd), 2u * 44100);
}

// Keys typed, and what must show after them.
struct KeyStep {
  std::string keys, shows;
};

void type_and_see(test_support::PtyProcess& p, const std::vector<KeyStep>& steps) {
  for (const KeyStep& step : steps) {
    const size_t before = p.screen().size();
    p.type(step.keys);
    EXPECT_TRUE(p.wait_for(step.shows, 30000, before))
        << "after " << step.keys << ": " << p.screen_since(before);
  }
}

// Keys that arrive together all count, in order, while it plays and while it is paused; the
// status line shows where the jumps lead.
TEST_F(ModCommand, EveryKeyCountsInOrderPausedOrNot) {
  const std::string song = write(four_positions());
  test_support::PtyProcess p("mod " + song + " 2>&1");
  ASSERT_TRUE(p.wait_for("pos 0/4"));
  type_and_see(p, {{"\x1b[C\x1b[C\x1b[C", "pos 3/4"},
                   {"\x1b[D\x1b[D", "pos 1/4"},
                   {" ", "(paused)"},
                   {"\x1b[C\x1b[C", "0:23.0 / 0:30.7  pos 3/4  (paused)"},
                   {"0\r", "0:00.0 / 0:30.7  pos 0/4  (paused)"},
                   {"2g", "pos 2/4  (paused)"}});
  p.type("q");
  EXPECT_EQ(p.wait_exit(), 0);
}

// The player's other keys: the key list, volume and mute, the pattern view, and the next and
// previous file (which play at once, also after a pause).
TEST_F(ModCommand, PlayerKeysInATerminal) {
  const std::string a = write(four_positions(), "a.mod"), b = write(four_positions(), "b.mod");
  test_support::PtyProcess p("mod " + a + " " + b + " 2>&1");
  ASSERT_TRUE(p.wait_for("pos 0/4"));
  type_and_see(p, {{"h", "Keys: space pause"},
                   {"--", "vol 80%"},
                   {"m", "muted"},
                   {"v\x1b[C", "  1  0 | C-2 01 ... | --- .. ..."},
                   {" ", "(paused)"},
                   {"n", "File:      " + b},
                   {"", "0:01.0 / 0:30.7"},  // the next file plays, not paused
                   {"p", "File:      " + a}});
  p.type("q");
  EXPECT_EQ(p.wait_exit(), 0);
}

// The status line shortens itself to the terminal's width, and follows it when it changes.
TEST_F(ModCommand, TheStatusLineFitsTheTerminal) {
  const std::string song = write(four_positions());
  test_support::PtyProcess p("mod " + song, 30);
  ASSERT_TRUE(p.wait_for("Samples:"));  // the header is written as it is, to wrap as it will
  const size_t live = p.screen().size();
  ASSERT_TRUE(p.wait_for("pos 0/4"));
  p.type("\x1b[C");
  ASSERT_TRUE(p.wait_for("pos 1/4"));
  EXPECT_LE(p.widest_line(live), 29u) << p.screen_since(live);
  EXPECT_EQ(p.screen().find("tempo"), std::string::npos);
  p.resize(100);
  EXPECT_TRUE(p.wait_for("tempo 125"));
  p.type("q");
  EXPECT_EQ(p.wait_exit(), 0);
}

// Without a sound device: one line of its own, none of the sound libraries' complaints.
TEST_F(ModCommand, NoSoundDeviceIsOneLine) {
  const std::string song = write(two_positions());
  const Result r = test_support::run_shell("SDL_AUDIODRIVER=alsa " + test_support::tumka_path() +
                                           " mod " + song + " --quiet </dev/null 2>&1");
  if (r.status == 0) GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("tumka: no sound: ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace

// The whole show, headless on the default data, from the menu to text mode: the scenes in their
// modes for the frames their cues give, the music's clock, frames inside every scene and the
// sound the card played.
//
// The hashes change only when the show's picture or sound changes. When a change is intended,
// look at the new frames (--screenshot) and listen to the sound first; then
//   TUMKA_PRINT_GOLDEN=1 build/tests/show_tests --gtest_filter='WholeShow.*'
// prints the table this test would expect, ready to paste in below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/frames/frame_output.h"
#include "tests/support/run_command.h"

namespace {

struct TraceRow {
  uint64_t frame;
  std::string mode;
  unsigned start, maxscan;
  int song_pos;
  std::string hash;
};

struct ShowRun {
  int status = -1;
  std::vector<TraceRow> rows;
  uintmax_t wav_bytes = 0;
  std::string wav_hash;            // of the samples, after the 44-byte header
  std::vector<std::string> trace;  // the file's lines
};

std::string hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

// The show with the given --cpu (empty: the default engine).
ShowRun run_whole_show(const std::string& cpu = "") {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tumka_whole_show_" + std::to_string(getpid()) + cpu);
  std::filesystem::create_directories(dir);
  const std::string trace = (dir / "t.tsv").string(), wav = (dir / "t.wav").string();
  ShowRun run;
  run.status =
      test_support::run_tumka("--headless --keys 5Y --data " + std::string(TUMKA_SOURCE_DIR) +
                              "/assets --trace " + trace + " --wav " + wav +
                              (cpu.empty() ? "" : " --cpu " + cpu) + " </dev/null >/dev/null")
          .status;
  std::ifstream in(trace);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    run.trace.push_back(line);
    std::istringstream fields(line);
    TraceRow r;
    double ms;
    fields >> r.frame >> ms >> r.mode >> r.start >> r.maxscan >> r.song_pos >> r.hash;
    run.rows.push_back(r);
  }
  std::ifstream wav_in(wav, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(wav_in), {}};
  run.wav_bytes = bytes.size();
  if (bytes.size() > 44) run.wav_hash = hex(host::fnv1a_64(std::span(bytes).subspan(44)));
  std::filesystem::remove_all(dir);
  return run;
}

// First frame of each run of frames in the same mode.
std::vector<std::pair<uint64_t, std::string>> mode_changes(const std::vector<TraceRow>& rows) {
  std::vector<std::pair<uint64_t, std::string>> changes;
  for (const TraceRow& r : rows)
    if (changes.empty() || changes.back().second != r.mode) changes.push_back({r.frame, r.mode});
  return changes;
}

TEST(WholeShow, RunsFromTheMenuToTextModeInTimeWithTheMusic) {
  const ShowRun run = run_whole_show();
  ASSERT_EQ(run.status, 0);
  ASSERT_FALSE(run.rows.empty());
  const auto& rows = run.rows;
  EXPECT_EQ(rows.front().frame, 0u);  // the mode is set before the first retrace

  // Credits in 13h for 2 x 480 word frames, the waits and the 55 + 81 wipe frames; the warp until
  // the frame after its 64-frame drain; particles, still picture and landscape in 13h; the
  // closing warp; then the clear and the wait for the song to leave its last position.
  const std::vector<std::pair<uint64_t, std::string>> expected = {
      {0, "13h"}, {1157, "unchained"}, {3290, "13h"}, {7546, "unchained"}};
  EXPECT_EQ(mode_changes(rows), expected);

  // The song is the clock: 64 rows x 6 ticks x 420 samples per position, 300 samples a frame.
  // The prefill mixes the first 300; each interrupt after that mixes the next 300 just after
  // its retrace, so a frame's line shows the position of the samples mixed before it.
  const auto frame_of_sample = [](uint64_t sample) { return sample / 300 + 1; };
  std::map<int, uint64_t> position_starts;
  for (const TraceRow& r : rows) position_starts.emplace(r.song_pos, r.frame);
  for (int pos = 1; pos <= 18; ++pos)
    EXPECT_EQ(position_starts[pos], frame_of_sample(uint64_t(pos) * 161280)) << pos;
  // The run ends when the song leaves position 18: it wraps to 0, the music's end.
  EXPECT_EQ(rows.back().song_pos, 18);
  EXPECT_EQ(rows.back().frame, frame_of_sample(19u * 161280) - 1);

  // The wipes scroll the start address one step a frame: 0..54, then on from 54; each frame
  // shows the value set in it. The last, 134, is set in the frame in which the picture warp's
  // mode set begins.
  std::map<unsigned, uint64_t> first_shown;
  unsigned last_start = 0;
  for (const TraceRow& r : rows) {
    if (r.frame >= 1157) break;
    EXPECT_TRUE(r.start == last_start || r.start == last_start + 1) << r.frame;
    last_start = r.start;
    first_shown.emplace(r.start, r.frame);
  }
  EXPECT_EQ(last_start, 133u);
  EXPECT_EQ(first_shown[54] - first_shown[1], 53u);
  EXPECT_EQ(first_shown[133] - first_shown[55], 78u);

  // The warps show 50 rows of 8 scan lines; the landscape stretches to 20 lines a row.
  EXPECT_EQ(rows[2000].maxscan, 7u);
  EXPECT_EQ(rows[8500].maxscan, 7u);
  // (the 19th step is set in the last frame before the closing warp's mode set).
  for (unsigned i = 1; i <= 18; ++i) EXPECT_EQ(rows[7527 + i].maxscan, i) << i;

  // What the card played: 145.7 s of 48 kHz 16-bit mono.
  EXPECT_NEAR(double(run.wav_bytes - 44) / 96000.0, 145.7, 0.2);

  // Frames inside every scene: the credits' words and wipes, the picture warp (its first frames,
  // its cycling and its drain), the particles and their fade, the still picture, the landscape
  // (snow and stretch), the closing warp (its first frames and its fade), the cleared end.
  const std::map<uint64_t, std::string> hashes = {
      {300, "20ce23f847064d9f"},  {560, "e96dbb922335ab0c"},   {900, "6ff77025deaec85c"},
      {1100, "4c4769594e3336f9"}, {1165, "c30fdc36b0fb84e8"},  {1166, "54fdbf677a66fbce"},
      {2000, "ec6511c9590fb2f9"}, {3000, "8b3aae1a269153d9"},  {3260, "f99036090028f74a"},
      {3400, "69a95db8f56a5412"}, {4000, "20274d998c9c3700"},  {4880, "7321adb26f00892b"},
      {5000, "3f9378de1538a92a"}, {5500, "6274c22efbdb7d56"},  {6500, "a2c065a9a33ab27a"},
      {7200, "da22660858992b69"}, {7540, "7a63844fd54acc5e"},  {7554, "efba1c6e2d261c0c"},
      {7555, "70cf73a532bf1686"}, {8500, "bb5e26220fd6177b"},  {9500, "91075d24eea8e660"},
      {9700, "8b6fd847dda36f74"}, {10000, "6f3985cbee83462f"},
  };
  const std::string wav_hash = "168ff2b99039fd61";
  for (const auto& [frame, hash] : hashes) EXPECT_EQ(rows[frame].hash, hash) << frame;
  EXPECT_EQ(run.wav_hash, wav_hash);

  if (std::getenv("TUMKA_PRINT_GOLDEN")) {
    std::printf("  const std::map<uint64_t, std::string> hashes = {\n");
    for (const auto& [frame, hash] : hashes)
      std::printf("      {%" PRIu64 ", \"%s\"},\n", frame, rows[frame].hash.c_str());
    std::printf("  };\n  const std::string wav_hash = \"%s\";\n", run.wav_hash.c_str());
  }
}

// The translator is an optimisation only: every frame's line and every sample the card played
// are the interpreter's.
TEST(WholeShow, BothEnginesGiveTheSameTraceAndSound) {
  // The two runs side by side: each is a process of its own.
  std::future<ShowRun> interpreting = std::async(std::launch::async, run_whole_show, "interpreter");
  const ShowRun translated = run_whole_show("translator");
  const ShowRun interpreted = interpreting.get();
  ASSERT_EQ(interpreted.status, 0);
  ASSERT_EQ(translated.status, 0);
  ASSERT_EQ(interpreted.trace.size(), translated.trace.size());
  for (size_t i = 0; i < interpreted.trace.size(); ++i)
    ASSERT_EQ(interpreted.trace[i], translated.trace[i]) << "line " << i;
  EXPECT_EQ(interpreted.wav_bytes, translated.wav_bytes);
  EXPECT_EQ(interpreted.wav_hash, translated.wav_hash);
}

}  // namespace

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

// Samples each position of the default song plays at 21000 Hz: its rows up to its pattern break,
// 6 ticks of 420 samples each (the song keeps speed 6 and 125 BPM).
std::vector<uint64_t> position_samples() {
  std::ifstream in(std::string(TUMKA_SOURCE_DIR) + "/assets/physical.mod", std::ios::binary);
  const std::vector<uint8_t> m{std::istreambuf_iterator<char>(in), {}};
  std::vector<uint64_t> samples;
  for (size_t pos = 0; pos < m.at(950); ++pos) {
    const size_t pattern = 1084 + size_t(m.at(952 + pos)) * 1024;
    uint64_t rows = 64;
    for (size_t cell = 0; cell < 256 && rows == 64; ++cell)
      if ((m.at(pattern + cell * 4 + 2) & 0x0F) == 0xD) rows = cell / 4 + 1;
    samples.push_back(rows * 6 * 420);
  }
  return samples;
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

  // The song is the clock: each position's rows x 6 ticks x 420 samples, 300 samples a frame.
  // The prefill mixes the first 300; each interrupt after that mixes the next 300 just after
  // its retrace, so a frame's line shows the position of the samples mixed before it.
  const auto frame_of_sample = [](uint64_t sample) { return sample / 300 + 1; };
  const std::vector<uint64_t> samples = position_samples();
  ASSERT_EQ(samples.size(), 19u);
  std::map<int, uint64_t> position_starts;
  for (const TraceRow& r : rows) position_starts.emplace(r.song_pos, r.frame);
  uint64_t start = 0;
  for (int pos = 1; pos <= 18; ++pos) {
    start += samples[size_t(pos - 1)];
    EXPECT_EQ(position_starts[pos], frame_of_sample(start)) << pos;
  }
  // The run ends when the song leaves position 18: it wraps to 0, the music's end.
  EXPECT_EQ(rows.back().song_pos, 18);
  EXPECT_EQ(rows.back().frame, frame_of_sample(start + samples[18]) - 1);

  // Credits in 13h until the song reaches position 2 and the 81 frames of the second wipe; the
  // warp until the frame after its 64-frame drain, which starts with position 6; particles,
  // still picture and landscape in 13h until the 19 frames of the stretch after position 14;
  // the closing warp; then the clear and the wait for the song to leave its last position.
  const std::vector<std::pair<uint64_t, std::string>> expected = {
      {0, "13h"},
      {position_starts[2] + 81, "unchained"},
      {position_starts[6] + 64, "13h"},
      {position_starts[14] + 19, "unchained"}};
  EXPECT_EQ(mode_changes(rows), expected);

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
  EXPECT_EQ(rows[8000].maxscan, 7u);
  // (the 19th step is set in the last frame before the closing warp's mode set).
  for (unsigned i = 1; i <= 18; ++i) EXPECT_EQ(rows[position_starts[14] + i].maxscan, i) << i;

  // What the card played: 121.8 s of 48 kHz 16-bit mono.
  EXPECT_NEAR(double(run.wav_bytes - 44) / 96000.0, 121.8, 0.2);

  // Frames inside every scene: the credits' words and wipes, the picture warp (its first frames,
  // its cycling and its drain), the particles and their fade, the still picture, the landscape
  // (snow and stretch), the closing warp (its first frames and its fade), the cleared end.
  const std::map<uint64_t, std::string> hashes = {
      {300, "19595e4f0ea6006d"},  {560, "72fc7803199895fc"},  {900, "fbd0ea715cd56934"},
      {1100, "00913c3188db0402"}, {1165, "7f0ecaa4e74685f3"}, {1166, "2d632bde1afc6bca"},
      {2000, "188a1a28b3acf4f8"}, {3000, "39f5a76544455dfb"}, {3260, "50867503a4513fef"},
      {3400, "69a95db8f56a5412"}, {4000, "20274d998c9c3700"}, {4600, "774787dc0aa10b02"},
      {4900, "b81fff95b30ed656"}, {5500, "c9bef7b8dba08598"}, {6000, "c4a9c441bb4753cb"},
      {6500, "37b65a1653cc7cab"}, {6734, "9b58209c9349e45e"}, {6748, "6d36982f14e11b8a"},
      {6749, "c79617a59e8fac21"}, {7300, "9c5ab3d0021065ea"}, {8000, "9359f86a96772e7e"},
      {8360, "5cbec6fbb8bb21a5"}, {8500, "21827a5cf0951caf"},
  };
  const std::string wav_hash = "baaf669377547741";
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

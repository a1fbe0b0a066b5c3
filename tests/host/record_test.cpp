// `tumka record` as a user runs it: the files it writes, checked with FFmpeg's own tools (the
// streams, the frame rate and length, pictures against screenshots of the same frames, the sound
// in step with the picture), its refusals, and a run stopped by a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/cp437.h"
#include "host/frames/frame_scaler.h"
#include "show/show_main.h"
#include "tests/support/pty_process.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_shell;
using test_support::run_tumka;

const std::string data_option = " --data " + std::string(TUMKA_SOURCE_DIR) + "/assets";
// One frame of the VGA: 800 x 449 dots of the 25.175 MHz clock.
constexpr double frame_seconds = 800.0 * 449 / 25'175'000;

using Fields = std::map<std::string, std::string>;

// ffprobe's view: the format, then each stream, as key=value fields.
std::vector<Fields> probe(const fs::path& file) {
  const auto r = run_shell(
      "ffprobe -v error -count_frames -show_entries format=format_name,duration:stream=codec_type,"
      "codec_name,pix_fmt,width,height,r_frame_rate,start_time,nb_read_frames,sample_rate,channels "
      "-of compact=p=0 '" +
      file.string() + "'");
  std::vector<Fields> sections;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    Fields f;
    std::istringstream items(line);
    std::string item;
    while (std::getline(items, item, '|'))
      if (const size_t eq = item.find('='); eq != std::string::npos)
        f[item.substr(0, eq)] = item.substr(eq + 1);
    sections.push_back(f);
  }
  // ffprobe prints the streams first, then the format: put the format first.
  if (!sections.empty()) std::rotate(sections.begin(), sections.end() - 1, sections.end());
  return sections;
}

double rational(const std::string& text) {
  const size_t slash = text.find('/');
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// Video frames `indices` decoded as YUV 4:2:0, one after another.
std::string decoded_frames(const fs::path& file, const std::vector<int>& indices) {
  std::string select = "0";
  for (int i : indices) select += "+eq(n\\," + std::to_string(i) + ")";
  return run_shell("ffmpeg -v error -i '" + file.string() + "' -vf \"select='" + select +
                   "'\" -vsync 0 -f rawvideo -pix_fmt yuv420p -")
      .out;
}

// A 640 x 400 picture of the 256-colour modes (every pixel two dots wide) as the VGA's frame:
// its pixels and the colours they use.
pc::FrameImage frame_of_dot_raster(const std::string& rgb) {
  pc::FrameImage frame;
  std::map<uint32_t, uint8_t> indices;
  for (size_t p = 0; p < frame.pixels.size(); ++p) {
    const auto* c = reinterpret_cast<const uint8_t*>(rgb.data()) + p * 6;
    const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    const auto [at, added] = indices.emplace(key, uint8_t(indices.size()));
    if (added) std::copy(c, c + 3, frame.palette.begin() + at->second * 3);
    frame.pixels[p] = at->second;
  }
  EXPECT_LE(indices.size(), 256u);
  return frame;
}

// The show's frame as --screenshot writes it, through the recorder's own scaling.
std::string screenshot_scaled(const fs::path& dir, int frame, int w, int h) {
  const fs::path png = dir / ("shot" + std::to_string(frame) + ".png");
  run_tumka("--headless --keys 5Y" + data_option + " --screenshot " + std::to_string(frame) + ":" +
            png.string() + " --max-frames " + std::to_string(frame + 1) + " >/dev/null");
  const std::string rgb =
      run_shell("ffmpeg -v error -i '" + png.string() + "' -f rawvideo -pix_fmt rgb24 -").out;
  EXPECT_EQ(rgb.size(), size_t(640) * 400 * 3);
  if (rgb.size() != size_t(640) * 400 * 3) return {};
  std::string yuv(size_t(w) * size_t(h) * 3 / 2, '\0');
  auto* y = reinterpret_cast<uint8_t*>(yuv.data());
  uint8_t* u = y + size_t(w) * size_t(h);
  uint8_t* v = u + size_t(w) * size_t(h) / 4;
  host::FrameScaler(w, h).scale(frame_of_dot_raster(rgb), {{y, u, v}, {w, w / 2, w / 2}});
  return yuv;
}

double psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 0;
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    squares += d * d;
  }
  const double mse = squares / double(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Seconds into the file at which the sound first rises above a whisper.
double first_audible_seconds(const fs::path& file) {
  const std::string pcm = run_shell("ffmpeg -v error -i '" + file.string() +
                                    "' -af aresample=async=1:first_pts=0 -f s16le -ac 1 "
                                    "-ar 48000 -")
                              .out;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    const int16_t s = int16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8);
    if (std::abs(s) > 512) return double(i / 2) / 48000;
  }
  return -1;
}

// The first video frame that is not black.
int first_picture(const fs::path& file) {
  const std::string gray = run_shell("ffmpeg -v error -i '" + file.string() +
                                     "' -vf \"select='lt(n\\,20)',scale=64:48\" -vsync 0 "
                                     "-f rawvideo -pix_fmt gray -")
                               .out;
  for (size_t f = 0; (f + 1) * 64 * 48 <= gray.size(); ++f) {
    double sum = 0;
    for (size_t i = f * 64 * 48; i < (f + 1) * 64 * 48; ++i) sum += uint8_t(gray[i]);
    if (sum / (64 * 48) > 20) return int(f);
  }
  return -1;
}

struct Recording {
  const char* ext;
  const char* size;
  int w, h;
  const char* video;
  const char* audio;
  const char* format;
};

class Record : public ::testing::TestWithParam<Recording> {};

TEST_P(Record, WritesTheShowsFramesAndSoundAsFFmpegSeesThem) {
  const Recording& want = GetParam();
  const test_support::ScratchFolder scratch("record");
  const fs::path& dir = scratch.path();
  const fs::path out = dir / (std::string("show.") + want.ext);
  constexpr int frames = 150;
  const auto r = run_tumka("record '" + out.string() + "' --size " + want.size + data_option +
                           " --max-frames " + std::to_string(frames) + " >/dev/null");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("wrote " + out.string()), std::string::npos) << r.err;

  const std::vector<Fields> p = probe(out);
  ASSERT_EQ(p.size(), 3u);
  const Fields &format = p[0], &video = p[1], &audio = p[2];
  EXPECT_EQ(format.at("format_name"), want.format);
  EXPECT_EQ(video.at("codec_name"), want.video);
  EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(video.at("width"), std::to_string(want.w));
  EXPECT_EQ(video.at("height"), std::to_string(want.h));
  EXPECT_EQ(video.at("nb_read_frames"), std::to_string(frames));
  EXPECT_NEAR(rational(video.at("r_frame_rate")), 1 / frame_seconds, 0.001);
  if (want.format == std::string("mov,mp4,m4a,3gp,3g2,mj2")) {
    EXPECT_EQ(video.at("r_frame_rate"), "125875/1796");  // the dot clock over a frame's dots
  }
  // Matroska starts both streams a little late when AAC's priming would come first.
  EXPECT_NEAR(std::stod(format.at("duration")), frames * frame_seconds, 0.025);
  EXPECT_EQ(audio.at("codec_name"), want.audio);
  EXPECT_EQ(audio.at("sample_rate"), "48000");
  EXPECT_EQ(audio.at("channels"), "1");

  // The first audible sample and the title's first frame line up within one frame, as in the
  // machine (both come about 28 ms into the show).
  const int title = first_picture(out);
  ASSERT_GE(title, 0);
  const double picture_at = std::stod(video.at("start_time")) + title * frame_seconds;
  EXPECT_NEAR(first_audible_seconds(out), picture_at, frame_seconds);

  const std::vector<int> checked = {title, 75, frames - 1};
  const std::string decoded = decoded_frames(out, checked);
  const size_t picture_bytes = size_t(want.w) * size_t(want.h) * 3 / 2;
  ASSERT_EQ(decoded.size(), checked.size() * picture_bytes);
  for (size_t i = 0; i < checked.size(); ++i) {
    const std::string shot = screenshot_scaled(dir, checked[i], want.w, want.h);
    EXPECT_GE(psnr(decoded.substr(i * picture_bytes, picture_bytes), shot), 40)
        << "frame " << checked[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, Record,
    ::testing::Values(Recording{"mp4", "960x720", 960, 720, "h264", "aac",
                                "mov,mp4,m4a,3gp,3g2,mj2"},
                      Recording{"mkv", "640x480", 640, 480, "h264", "aac", "matroska,webm"},
                      Recording{"webm", "1440x1080", 1440, 1080, "vp9", "opus", "matroska,webm"}),
    [](const auto& info) { return std::string(info.param.ext); });

// 16-bit mono samples from raw little-endian bytes.
std::vector<int16_t> samples_of(const std::string& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  return out;
}

// The lag in samples (within `most` either way) at which `b` best matches `a` over `span`
// samples from `from`: b[i + lag] against a[i].
int best_lag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from, size_t span,
             int most) {
  int best = 0;
  double best_score = -1e300;
  for (int lag = -most; lag <= most; ++lag) {
    double score = 0;
    for (size_t i = from; i < from + span; ++i) score += double(a[i]) * b[size_t(int(i) + lag)];
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

// The recording's sound, decoded on the file's own timeline, is the run's --wav to the sample:
// the best match between the two is at lag 0 (a frame's shift would be 685 samples).
TEST(RecordSound, LinesUpWithTheRunsWavToTheSample) {
  const test_support::ScratchFolder scratch("record");
  const fs::path& dir = scratch.path();
  const std::string frames = " --max-frames 150";
  ASSERT_EQ(run_tumka("record '" + (dir / "show.mp4").string() + "'" + data_option + frames +
                      " >/dev/null")
                .status,
            0);
  ASSERT_EQ(run_tumka("--headless --keys 5Y" + data_option + frames + " --wav '" +
                      (dir / "show.wav").string() + "' >/dev/null")
                .status,
            0);
  const std::vector<int16_t> recorded =
      samples_of(run_shell("ffmpeg -v error -i '" + (dir / "show.mp4").string() +
                           "' -af aresample=async=1:first_pts=0 -f s16le -ac 1 -ar 48000 -")
                     .out);
  const std::string wav_bytes = run_shell("tail -c +45 '" + (dir / "show.wav").string() + "'").out;
  const std::vector<int16_t> played = samples_of(wav_bytes);
  constexpr size_t from = 4800, span = 48000;  // a second of music, from 0.1 s
  constexpr int most = 2000;
  ASSERT_GE(recorded.size(), from + span + most);
  ASSERT_GE(played.size(), from + span + most);
  EXPECT_NEAR(best_lag(played, recorded, from, span, most), 0, 1);
}

TEST(RecordRefuses, BadInputBeforeAnythingRuns) {
  const test_support::ScratchFolder scratch("record");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "folder.mp4");
  const std::string file = (dir / "a_file").string();
  run_shell("touch '" + file + "'");
  const std::string out = (dir / "show.mp4").string();
  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"'" + (dir / "show.avi").string() + "'", 2},
      {"'" + (dir / "show").string() + "'", 2},
      {"'" + (dir / "no_such_folder" / "show.mp4").string() + "'", 2},
      {"'" + file + "/show.mp4'", 2},
      {"'" + (dir / "folder.mp4").string() + "'", 2},
      {out + " --size 800x500", 2},
      {out + " --size 644x483", 2},
      {out + " --size 960", 2},
      {out + " --size 160x120", 2},
      {out + " --quality 101", 2},
      {out + " --key-at nonsense", 2},
      // The show itself ends early: Esc at the menu.
      {out + " --keys '\\e'", 27},
  };
  for (const Case& c : cases) {
    const auto r = run_tumka("record " + c.args + data_option + " >/dev/null </dev/null");
    EXPECT_EQ(r.status, c.status) << c.args;
    // One line of reason; an option's value that is refused is followed by the help hint.
    const std::string reason = r.err.substr(0, r.err.find('\n') + 1);
    EXPECT_EQ(reason.rfind("tumka: ", 0), 0u) << c.args << ": " << r.err;
    EXPECT_TRUE(r.err == reason || r.err == reason + "Run 'tumka --help' for the options.\n")
        << c.args << ": " << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "folder.mp4" && e.path().filename() != "a_file")
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << c.args << " left " << left.front();
  }
}

// The encoder is a module beside the program: a program copied away from it says so.
TEST(RecordRefuses, WithoutTheEncoderModuleBesideTheProgram) {
  const test_support::ScratchFolder scratch("record");
  const fs::path& dir = scratch.path();
  fs::copy_file(fs::path(TUMKA_BINARY_DIR) / "tumka", dir / "tumka");
  const auto r = run_shell("'" + (dir / "tumka").string() + "' record '" +
                           (dir / "show.mp4").string() + "'" + data_option + " 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 7);
  const std::string expected =
      "tumka: cannot record " + (dir / "show.mp4").string() +
      ": cannot load the video encoder: " + (dir / "tumka-video.so").string() + ": ";
  EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"tumka"});
}

// Keys at given frames alone: the menu waits for them, so it is filmed (Esc there quits).
TEST(RecordKeys, KeysAtFramesAloneTypeNoOtherKey) {
  const test_support::ScratchFolder scratch("record");
  const fs::path out = scratch.path() / "show.mp4";
  const auto r = run_tumka("record '" + out.string() + "' --key-at 30:esc --max-frames 200" +
                           data_option + " </dev/null");
  EXPECT_EQ(r.status, 27) << r.err;
  EXPECT_EQ(r.out, host::cp437_to_utf8(std::string("\n") + show::show_menu_text));
  EXPECT_FALSE(fs::exists(out));
}

// A show that went on without a data file it could not read is still the show as it ran.
TEST(RecordKeeps, AShowThatWentOnWithoutADataFile) {
  const test_support::ScratchFolder scratch("record");
  const fs::path data = scratch.path() / "data", out = scratch.path() / "show.mp4";
  fs::create_directories(data);
  for (const char* name : show::data_files)
    fs::copy_file(std::string(TUMKA_SOURCE_DIR) + "/assets/" + name, data / name);
  std::ofstream(data / "naama.lbm") << "FORM";
  const auto r = run_tumka("record '" + out.string() + "' --max-frames 120 --data " +
                           data.string() + " >/dev/null </dev/null");
  EXPECT_EQ(r.status, 6);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_NE(r.err.find((data / "naama.lbm").string() + ": no CMAP chunk"), std::string::npos);
  EXPECT_NE(r.err.find(out.string() + " keeps the show as it ran"), std::string::npos) << r.err;
}

// On a terminal of 80 columns the bar stays within them, with the size so far and the bitrate.
TEST(RecordProgress, TheBarFitsTheTerminalWithSizeAndBitrate) {
  const test_support::ScratchFolder scratch("record");
  const fs::path out = scratch.path() / "show.mp4";
  test_support::PtyProcess p(
      "record '" + out.string() + "' --max-frames 700" + data_option + " 2>&1 >/dev/null", 80);
  ASSERT_EQ(p.wait_exit(120000), 0);
  bool bar_with_figures = false;
  for (const std::string& line : p.drawn_lines()) {
    if (line.rfind("recording ", 0) != 0) continue;
    EXPECT_LE(line.size(), 79u) << line;
    bar_with_figures |=
        line.find(" MB") != std::string::npos && line.find(" kb/s") != std::string::npos;
  }
  EXPECT_TRUE(bar_with_figures) << p.screen();
}

// A recording of the whole show stopped half a second in, when it is well under way.
TEST(RecordStopped, BySignalLeavesNoFile) {
  for (const auto& [signal, status] : {std::pair{"INT", 130}, {"TERM", 143}}) {
    const test_support::ScratchFolder scratch("record");
    const fs::path& dir = scratch.path();
    EXPECT_EQ(test_support::tumka_status_after_signal(
                  "record '" + (dir / "show.mp4").string() + "'" + data_option, signal),
              status);
    EXPECT_TRUE(fs::is_empty(dir)) << "SIG" << signal;
  }
}

}  // namespace

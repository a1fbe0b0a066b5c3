// tumka picture / tumka font on the committed data and on a file the loaders refuse.
#include "host/app/cmd_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
const fs::path assets_dir = fs::path(TUMKA_SOURCE_DIR) / "assets";

// Width and height from a PNG's header.
std::pair<int, int> png_size(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  if (b.size() < 24) return {0, 0};
  auto be32 = [&b](size_t at) {
    return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  };
  return {be32(16), be32(20)};
}

TEST(PictureCommands, WriteThePictureAndTheGlyphSheet) {
  const test_support::ScratchFolder scratch("picture");
  const fs::path& out = scratch.path();
  EXPECT_EQ(host::show_picture_file((assets_dir / "pilo.lbm").string(), (out / "p.png").string()),
            0);
  EXPECT_EQ(png_size(out / "p.png"), std::make_pair(320, 200));
  EXPECT_EQ(host::show_font_file((assets_dir / "tuvikko.ff2").string(), (out / "f.png").string()),
            0);
  EXPECT_EQ(png_size(out / "f.png"), std::make_pair(11 * 36 + 4, 5 * 36 + 4));
  // Each loader refuses the other's file.
  EXPECT_EQ(
      host::show_picture_file((assets_dir / "tuvikko.ff2").string(), (out / "x.png").string()), 1);
  EXPECT_EQ(host::show_font_file((assets_dir / "naama.lbm").string(), (out / "x.png").string()), 1);
  EXPECT_FALSE(fs::exists(out / "x.png"));
}

// The one line on standard error: the file and the loader's reason (1), or what the path is
// when it is no file (2).
TEST(PictureCommands, SayWhyAFileIsRefused) {
  const test_support::ScratchFolder scratch("picture");
  const fs::path& dir = scratch.path();
  ASSERT_EQ(::mkfifo((dir / "pipe.lbm").c_str(), 0600), 0);
  const std::string png = " --png " + (dir / "x.png").string();
  const struct {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"picture " + (assets_dir / "tuvikko.ff2").string(), 1,
       (assets_dir / "tuvikko.ff2").string() + ": no CMAP chunk"},
      {"font " + (assets_dir / "naama.lbm").string(), 1,
       (assets_dir / "naama.lbm").string() + ": its glyph size is not 1 to 32"},
      {"picture " + (dir / "pipe.lbm").string(), 2,
       (dir / "pipe.lbm").string() + ": Is a FIFO, not a regular file"},
      {"font " + dir.string(), 2, dir.string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = test_support::run_tumka(c.args + png);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tumka: " + c.says);
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace

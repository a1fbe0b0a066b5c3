// The default data in assets/: made by make_assets, and fit for the scenes that use it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "gfx/font.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Colour = std::array<uint8_t, 3>;

const fs::path assets_dir = fs::path(TUMKA_SOURCE_DIR) / "assets";
const char* const pictures[] = {"naama.lbm", "blasma.lbm", "pilo.lbm", "vaalee.lbm", "daend.lbm"};

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture as the show's loader puts it on the emulated VGA.
struct Shown {
  std::array<Colour, 256> dac;
  Bytes pixels;
  int uses(int first, int last) const {
    int n = 0;
    for (const uint8_t p : pixels) n += p >= first && p <= last;
    return n;
  }
};

Shown show(const char* name) {
  test_support::TestMachine t(assets_dir);
  set_mode13h();
  EXPECT_EQ(load_lbm(name), 0) << name;
  Shown s;
  for (int i = 0; i < 256; ++i) s.dac[size_t(i)] = t.machine().vga.dac_entry(i);
  for (uint16_t i = 0; i < 64000; ++i)
    s.pixels.push_back(pc::peekb(pc::FarPtr{i, pc::memory_map::video_seg}));
  return s;
}

int brightness(const Colour& c) {
  return c[0] + c[1] + c[2];
}
int distance(const Colour& a, const Colour& b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[size_t(k)] - b[size_t(k)]));
  return d;
}

TEST(Assets, AreWhatMakeAssetsMakes) {
  const test_support::ScratchFolder scratch("assets");
  const fs::path out = scratch / "made";
  const std::string command = std::string(TUMKA_BINARY_DIR) + "/tools/make_assets " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(read_bytes(entry.path()), read_bytes(assets_dir / entry.path().filename()))
        << "assets/ is out of date: run make assets";
    ++files;
  }
  EXPECT_EQ(files, 7);
}

TEST(Assets, PicturesAreChunkyIffShorterThan64K) {
  for (const char* name : pictures) {
    SCOPED_TRACE(name);
    const Bytes f = read_bytes(assets_dir / name);
    EXPECT_LT(f.size(), 65520u);
    const std::string head(f.begin(), f.begin() + 24);
    EXPECT_EQ(head.substr(0, 4), "FORM");
    EXPECT_EQ(head.substr(8, 8), "PBM BMHD");
    const std::string all(f.begin(), f.end());
    const size_t cmap = all.find("CMAP"), body = all.find("BODY");
    ASSERT_NE(cmap, std::string::npos);
    EXPECT_EQ(all.substr(cmap + 4, 4), std::string("\0\0\x03\0", 4)) << "768 colour bytes";
    EXPECT_GE(body, cmap + 8 + 768) << "BODY only after the colours";
    show(name);  // loads with 0
  }
}

TEST(Assets, TitleLeavesTheFontsEntriesAndItsBlackMatchesTheGlyphBackground) {
  const Shown title = show("naama.lbm");
  EXPECT_EQ(title.uses(240, 255), 0);
  EXPECT_EQ(title.dac[0], (Colour{0, 0, 0}));
  const Bytes font = read_bytes(assets_dir / "tuvikko.ff2");
  EXPECT_EQ(Colour({font[1], font[2], font[3]}), title.dac[0]) << "a word's box is entry 240";
}

TEST(Assets, PlasmaIsDrawnInASmoothCyclicRamp) {
  const Shown plasma = show("blasma.lbm");
  EXPECT_EQ(plasma.uses(16, 79), 64000);
  for (int i = 16; i <= 79; ++i) {
    SCOPED_TRACE(i);
    const int next = i == 79 ? 16 : i + 1;  // the rotation joins 79 to 16
    EXPECT_LE(distance(plasma.dac[size_t(i)], plasma.dac[size_t(next)]), 6);
    EXPECT_GT(plasma.uses(i, i), 64000 / 64 / 4) << "every ramp entry is well used";
  }
  int spread = 0;
  for (int i = 16; i <= 79; ++i)
    spread = std::max(spread, distance(plasma.dac[16], plasma.dac[size_t(i)]));
  EXPECT_GE(spread, 40) << "the ramp goes through strong colours";
}

TEST(Assets, HeightFieldRisesFarOffAndItsSlicesBrightenTowardsTheViewer) {
  const Shown field = show("vaalee.lbm");
  for (int i = 57; i <= 255; ++i)
    EXPECT_GE(brightness(field.dac[size_t(i)]), brightness(field.dac[size_t(i - 1)])) << i;
  EXPECT_GE(brightness(field.dac[255]) - brightness(field.dac[56]), 100);
  auto mean_level = [&field](int first_row, int last_row) {
    double sum = 0;
    for (int r = first_row; r <= last_row; ++r)
      for (int c = 0; c < 320; ++c) sum += field.pixels[size_t(r * 320 + c)];
    return sum / ((last_row - first_row + 1) * 320);
  };
  EXPECT_LT(mean_level(0, 49) + 40, mean_level(150, 199)) << "far ground higher than near";
  // The snow's first flakes start at levels up to 29 and land only on ground at or below them.
  EXPECT_GE(*std::min_element(field.pixels.begin(), field.pixels.end()), 30);
}

TEST(Assets, ClosingPictureShowsTheFadingColoursProminently) {
  const Shown closing = show("daend.lbm");
  EXPECT_GT(closing.uses(32, 47), 64000 / 4);
  int centre = 0, fading = 0;  // the area the warp samples
  for (int y = 48; y <= 152; ++y)
    for (int x = 75; x <= 245; ++x, ++centre) {
      const uint8_t p = closing.pixels[size_t(y * 320 + x)];
      fading += p >= 32 && p <= 47;
    }
  EXPECT_GT(fading, centre / 2);
  for (int i = 32; i <= 47; ++i)
    EXPECT_GE(brightness(closing.dac[size_t(i)]), 30) << "seen going black: " << i;
}

TEST(Assets, FontLoadsWithDistinctGlyphsOfThirtyTwoPixels) {
  test_support::TestMachine t(assets_dir);
  glyph_buffer = pc::farmalloc(font_buffer_size(32));
  ASSERT_EQ(load_font("tuvikko.ff2", glyph_buffer), 0);
  EXPECT_EQ(glyph_buffer[0], 32);
  std::set<std::string> glyphs;
  for (int g = 0; g < 55; ++g) {
    std::string pixels;
    for (uint16_t i = 0; i < 1024; ++i)
      pixels.push_back(char(glyph_buffer[uint16_t(glyph_offset[g] + i)]));
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](char p) { return uint8_t(p) > 241; }),
              8)
        << "glyph " << g << " has ink";
    glyphs.insert(pixels);
  }
  EXPECT_EQ(glyphs.size(), 55u);
}

TEST(Assets, ModuleHasNineteenPositionsOfSixtyFourRowsAtTheStartSpeed) {
  const Bytes m = read_bytes(assets_dir / "physical.mod");
  EXPECT_LT(m.size(), 300u * 1024);
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");
  ASSERT_EQ(m[950], 19);
  for (int pos = 0; pos < 19; ++pos) EXPECT_EQ(m[size_t(952 + pos)], pos);
  // No speed or tempo change, no jump and no break: every position plays 64 rows at speed 6.
  for (size_t cell = 1084; cell < 1084 + 19 * 1024; cell += 4) {
    const int effect = m[cell + 2] & 0x0F;
    EXPECT_TRUE(effect != 0xB && effect != 0xD && effect != 0xF) << "cell at " << cell;
  }
}

}  // namespace

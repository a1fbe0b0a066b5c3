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

TEST(Assets, TitleHasABlackSlotUnderEveryCreditsBox) {
  // The words are drawn opaque, 160 x 33 from column 50: whatever lies there is covered.
  const Shown title = show("naama.lbm");
  for (const int top : {34, 84, 134})
    for (int y = top; y <= top + 32; ++y)
      for (int x = 50; x < 210; ++x)
        ASSERT_EQ(title.dac[title.pixels[size_t(y * 320 + x)]], (Colour{0, 0, 0})) << x << "," << y;
}

TEST(Assets, WarpPictureCyclesAClosedRampUnderANameThatStays) {
  const Shown warp = show("blasma.lbm");
  for (int i = 16; i <= 79; ++i) {
    SCOPED_TRACE(i);
    const int next = i == 79 ? 16 : i + 1;  // the rotation joins 79 to 16
    EXPECT_LE(distance(warp.dac[size_t(i)], warp.dac[size_t(next)]), 6);
    EXPECT_GT(warp.uses(i, i), 64000 / 64 / 4) << "every ramp entry is well used";
  }
  int spread = 0;
  for (int i = 16; i <= 79; ++i)
    spread = std::max(spread, distance(warp.dac[16], warp.dac[size_t(i)]));
  EXPECT_GE(spread, 30) << "the ramp goes through strong colours";
  // Where the warp always looks (its view when unrotated): mostly cycling colours, and the name
  // in colours outside the ramp, which stay when it drains.
  int area = 0, ramp = 0, name = 0;
  for (int y = 60; y <= 140; ++y)
    for (int x = 103; x <= 217; ++x, ++area) {
      const uint8_t p = warp.pixels[size_t(y * 320 + x)];
      ramp += p >= 16 && p <= 79;
      name += p > 79 && brightness(warp.dac[p]) > 60;
    }
  EXPECT_GT(ramp, area / 2);
  EXPECT_GT(name, area / 10);
}

// The height field's rows come in groups of four slices, one for each kind of ground; the
// slice that raises a column colours it, so no two of a group may raise the same column.
constexpr int kinds = 4;

TEST(Assets, HeightFieldRaisesEachColumnOfATerrainRowInOneSliceAtMost) {
  const Shown field = show("vaalee.lbm");
  for (int group = 0; group < 200 / kinds; ++group)
    for (int c = 0; c < 320; ++c) {
      int raised = 0;
      for (int k = 0; k < kinds; ++k)
        raised += field.pixels[size_t((group * kinds + k) * 320 + c)] < 255;
      ASSERT_LE(raised, 1) << "row group " << group << ", column " << c;
    }
}

TEST(Assets, HeightFieldRisesFarOffFallsAwayAtItsEdgesAndIsLighterHigh) {
  const Shown field = show("vaalee.lbm");
  const auto level = [&field](int r, int c) { return field.pixels[size_t(r * 320 + c)]; };
  // A terrain row's ground is the one raised slice of its group.
  auto ground = [&level](int group, int c) {
    int g = 255;
    for (int k = 0; k < kinds; ++k) g = std::min(g, int(level(group * kinds + k, c)));
    return g;
  };
  auto mean_ground = [&ground](int first_group, int last_group) {
    double sum = 0;
    for (int g = first_group; g <= last_group; ++g)
      for (int c = 0; c < 320; ++c) sum += ground(g, c);
    return sum / ((last_group - first_group + 1) * 320);
  };
  EXPECT_LT(mean_ground(0, 12) + 40, mean_ground(37, 49)) << "far ground higher than near";
  // No wall at the sides or in front: the ground there lies at the lowest level.
  for (int r = 0; r < 200; ++r) {
    EXPECT_EQ(level(r, 0), 255) << r;
    EXPECT_EQ(level(r, 319), 255) << r;
  }
  for (int c = 0; c < 320; ++c) EXPECT_EQ(ground(49, c), 255) << c;
  // The snow's first flakes start at levels up to 29 and land only on ground at or below them.
  EXPECT_GE(*std::min_element(field.pixels.begin(), field.pixels.end()), 30);
  // Slice r is drawn in colour 56 + r: the high ground's colours are the light ones.
  auto mean_brightness = [&field](int from_level, int to_level) {
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < field.pixels.size(); ++i)
      if (field.pixels[i] >= from_level && field.pixels[i] <= to_level)
        sum += brightness(field.dac[56 + i / 320]), ++n;
    return sum / n;
  };
  EXPECT_GT(mean_brightness(30, 119), mean_brightness(160, 254) + 40);
}

TEST(Assets, ClosingNameFadesFromTheTopOverAGroundThatStays) {
  const Shown closing = show("daend.lbm");
  int centre = 0, fading = 0, black = 0;  // the area the warp samples
  for (int y = 48; y <= 152; ++y)
    for (int x = 75; x <= 245; ++x, ++centre) {
      const uint8_t p = closing.pixels[size_t(y * 320 + x)];
      const bool fades = p >= 32 && p <= 47;
      fading += fades;
      black += !fades && brightness(closing.dac[p]) == 0;
    }
  EXPECT_GT(fading, centre / 6);
  EXPECT_EQ(black, 0) << "what stays after the fade is not black already";
  for (int i = 32; i <= 47; ++i)
    EXPECT_GE(brightness(closing.dac[size_t(i)]), 15) << "seen going black: " << i;
  // Entries go black from 32 up: 32 lies above 46 on the whole.
  auto mean_row = [&closing](int entry) {
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < closing.pixels.size(); ++i)
      if (closing.pixels[i] == entry) sum += double(i / 320), ++n;
    return sum / n;
  };
  EXPECT_LT(mean_row(32) + 20, mean_row(46));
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

TEST(Assets, ModuleIsArrangedToTheShowsCues) {
  const Bytes m = read_bytes(assets_dir / "physical.mod");
  EXPECT_LT(m.size(), 300u * 1024);
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");
  ASSERT_EQ(m[950], 19);
  for (int pos = 0; pos < 19; ++pos) EXPECT_EQ(m[size_t(952 + pos)], pos);
  // No speed or tempo change and no jump: a position plays its rows up to a break to the next
  // position's first row, 8.4 frames a row at speed 6 and 125 BPM.
  std::vector<int> rows(19, 64);
  for (int pos = 0; pos < 19; ++pos) {
    for (int cell = 0; cell < 256 && rows[size_t(pos)] == 64; ++cell) {
      const size_t at = 1084 + size_t(pos) * 1024 + size_t(cell) * 4;
      const int effect = m[at + 2] & 0x0F;
      EXPECT_TRUE(effect != 0xB && effect != 0xF) << "position " << pos << ", cell " << cell;
      if (effect == 0xD) {
        EXPECT_EQ(m[at + 3], 0) << "position " << pos;
        rows[size_t(pos)] = cell / 4 + 1;
      }
    }
  }
  const auto frames = [&rows](int pos) { return rows[size_t(pos)] * 8.4; };
  EXPECT_GE(frames(0), 480) << "the credits' first three words, 160 frames each";
  EXPECT_GE(frames(1), 55 + 480) << "the first wipe and the next three words";
  EXPECT_NEAR((frames(18) - 49) / 70.086, 2.0, 0.5) << "seconds of black after the closing fade";
  double total = 0;
  for (int pos = 0; pos < 19; ++pos) total += frames(pos) / 70.086;
  EXPECT_GE(total, 120);
  EXPECT_LE(total, 180);
}

}  // namespace

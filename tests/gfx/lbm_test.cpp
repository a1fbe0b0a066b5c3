// The picture loader on small hand-made files.
#include "gfx/lbm.h"

#include <gtest/gtest.h>

#include "tests/gfx/gfx_fixture.h"
#include "tests/support/picture_file.h"

namespace {

using gfx_test::append;
using gfx_test::Bytes;
using gfx_test::DacRecorder;
using test_support::colour_map_only;
using test_support::picture_file;
using test_support::repeat_runs;

// Colour data whose entry i is (i, 255 - i, 3).
Bytes colour_ramp() {
  // Three bytes for each of 256 entries, 768 in all. Red rises as green falls, so a shifted or
  // swapped component shows up.
  Bytes c;
  for (int i = 0; i < 256; ++i) c.insert(c.end(), {uint8_t(i), uint8_t(255 - i), 3});
  return c;
}

// Loads go through one helper that also checks for leaks, so the refused files are held to the
// same rules as the good ones.
class LoadLbm : public ::testing::Test {
 protected:
  int16_t load(const Bytes& file) {
    t.write_file("pic.lbm", file);
    // Taken just before the call, so that whatever load_lbm allocates must be gone again when it
    // returns, on its failure paths as well.
    const uint32_t free_before = t.machine().heap.free_bytes();
    const int16_t result = load_lbm("pic.lbm");
    EXPECT_EQ(t.machine().heap.free_bytes(), free_before) << "the file's buffer is freed";
    EXPECT_EQ(t.machine().dos.open_files(), 0) << "the file is closed";
    return result;
  }
  gfx_test::Loader t;
};

TEST_F(LoadLbm, ColourMapAt40SetsAllEntriesFromBytes48On) {
  const Bytes file = picture_file(40, colour_ramp(), repeat_runs(64000, 9));
  // The chunk's name and length take 8 bytes after position 40. This confirms that the helper put
  // entry 0's red at 48 before the loader is judged by it.
  ASSERT_EQ(file[48], 0);
  EXPECT_EQ(load(file), 0);
  for (int i = 0; i < 256; ++i) {
    // 8-bit components divided by 4: 255 gives 63, 3 gives 0.
    const std::array<uint8_t, 3> want{uint8_t(i / 4), uint8_t((255 - i) / 4), 0};
    EXPECT_EQ(t.dac.entries[i], want) << "entry " << i;
  }
  EXPECT_EQ(t.screen(0), 9);
  EXPECT_EQ(t.screen(63999), 9);
}

TEST_F(LoadLbm, ByteRun1ControlBytes) {
  // A control byte n from 0 to 127 copies the n + 1 bytes after it; a negative one, -n down to
  // -127, repeats the next byte n + 1 times.
  Bytes body = {0, 0x11};  // literal of 1
  body.push_back(127);     // literal of 128
  for (int i = 0; i < 128; ++i) body.push_back(uint8_t(0x80 + i));
  append(body, Bytes{0xFF, 0x22});  // -1: twice
  append(body, Bytes{0x80});        // -128: nothing, no data byte taken
  append(body, Bytes{0x81, 0x33});  // -127: 128 times
  // The runs so far give 1 + 128 + 2 + 0 + 128 = 259 pixels, so this filler starts at offset 259
  // and brings the total to exactly 64000.
  append(body, repeat_runs(64000 - 1 - 128 - 2 - 128, 0x44));
  EXPECT_EQ(load(picture_file(12, colour_ramp(), body)), 0);
  EXPECT_EQ(t.screen(0), 0x11);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(t.screen(uint16_t(1 + i)), 0x80 + i);
  EXPECT_EQ(t.screen(129), 0x22);
  EXPECT_EQ(t.screen(130), 0x22);
  // The 128 repeats start right after the pair at 129 and 130. Had 80h consumed a data byte, the
  // control bytes after it would be read out of step.
  for (int i = 131; i < 259; ++i) EXPECT_EQ(t.screen(uint16_t(i)), 0x33) << i;
  EXPECT_EQ(t.screen(259), 0x44);
  EXPECT_EQ(t.screen(63999), 0x44);
}

TEST_F(LoadLbm, LastRunIsWrittenWholePastTheEndAndEndsTheUnpacking) {
  t.fill_screen(0xEE);
  // One pixel short of a full picture, so another run has to be started.
  Bytes body = repeat_runs(63999, 1);
  body.push_back(127);
  for (int i = 0; i < 128; ++i) body.push_back(uint8_t(i));
  append(body, Bytes{0x81, 0x55});  // beyond the picture: never read
  EXPECT_EQ(load(picture_file(12, colour_ramp(), body)), 0);
  EXPECT_EQ(t.screen(63998), 1);
  // The size is checked between runs, not inside one: all 128 bytes land, from 63999 to 64126,
  // though only the first belongs to the picture.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(t.screen(uint16_t(63999 + i)), i);
  EXPECT_EQ(t.screen(64127), 0xEE);
}

TEST_F(LoadLbm, BodyInsideTheColourDataIsTakenForTheChunk) {
  // "BODY" at colour byte 30; the runs begin inside the colours and go on after them, and the
  // file has no other "BODY".
  Bytes colours(768, 0);
  // The load succeeds with this length, so the unpacking is not limited by the chunk's length
  // field.
  std::copy_n("BODY", 4, colours.begin() + 30);  // and a length of 0
  // The runs start at 38, after the name and the length. The remaining 730 bytes are 365 pairs of
  // 128 pixels each, 46720 pixels, and the runs appended after the colours supply the other 17280.
  for (size_t at = 38; at < colours.size(); at += 2) colours[at] = 0x81, colours[at + 1] = 7;
  Bytes file = colour_map_only(12, colours);
  append(file, repeat_runs(64000 - 365 * 128, 7));
  t.fill_screen(0xEE);
  EXPECT_EQ(load(file), 0);
  // Entry 10 is made of colour bytes 30 to 32, so the letters of the name also serve as a colour.
  EXPECT_EQ(t.dac.entries[10],
            (std::array<uint8_t, 3>{uint8_t('B' / 4), uint8_t('O' / 4), uint8_t('D' / 4)}));
  // A sample is enough here. The last step goes from 63808 to 64805, which still fits in 16 bits,
  // so the loop ends.
  for (uint16_t i = 0; i < 64000; i += 997) EXPECT_EQ(t.screen(i), 7) << i;
  EXPECT_EQ(t.screen(63999), 7);
}

// The palette is set before BODY is looked for, so a file without a usable BODY still changes the
// colours, while the other refusals leave them alone. The screen stays as it was in all of these
// cases.
TEST_F(LoadLbm, FailuresReturnMinusOneAndChangeOnlyWhatCameBefore) {
  struct Case {
    const char* what;
    Bytes file;
    bool palette_set;
    const char* reason;  // told to the front-end
  };
  Bytes body_far = colour_map_only(12, colour_ramp());
  body_far.resize(64001, 0);
  append(body_far, "BODY");  // at 64001, past the search
  append(body_far, repeat_runs(64000, 3));
  Bytes no_cmap = picture_file(12, colour_ramp(), repeat_runs(64000, 3));
  // Position 12 holds the C of CMAP; one lower-case letter is enough to hide the chunk.
  no_cmap[12] = 'c';
  const Bytes no_body = colour_map_only(12, colour_ramp());
  // One byte short of 768. The palette must stay untouched, not be set as far as the data goes.
  const Bytes colours_cut(no_body.begin(), no_body.end() - 1);
  const Bytes at_12 = picture_file(12, colour_ramp(), repeat_runs(64000, 3));
  // Dropping the first 12 bytes moves CMAP to the very start, which the search does not look at.
  const Bytes cmap_at_0(at_12.begin() + 12, at_12.end());  // "CMAP" at position 0 only
  Bytes too_long = picture_file(12, colour_ramp(), repeat_runs(64000, 3));
  // One byte over the limit; the chunks inside are good, so only the length can be the cause.
  too_long.resize(65521, 0);
  const Case cases[] = {
      {"BODY beyond position 64000", body_far, true, "no BODY chunk"},
      {"no CMAP", no_cmap, false, "no CMAP chunk"},
      {"CMAP only at position 0", cmap_at_0, false, "no CMAP chunk"},
      {"no BODY", no_body, true, "no BODY chunk"},
      {"colour data cut short", colours_cut, false, "the file ends inside the CMAP's 256 colours"},
      {"longer than 65520 bytes", too_long, false,
       "longer than the 65520 bytes one block can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning to the recorder clears it in place. Its address stays the same, so the port
    // mapping made by the fixture still leads to it.
    t.dac = DacRecorder();
    t.fill_screen(0xEE);
    EXPECT_EQ(load(c.file), -1);
    EXPECT_EQ(t.last_refusal().reason, c.reason);
    EXPECT_EQ(t.dac.all_untouched(), !c.palette_set);
    // Entry 255 of the ramp has red 255, which is 63 after the division by 4.
    if (c.palette_set) {
      EXPECT_EQ(t.dac.entries[255][0], 63);
    }
    EXPECT_EQ(t.screen(0), 0xEE);
    EXPECT_EQ(t.screen(63999), 0xEE);
  }
}

// The search runs up to position 64000 inclusive (the failures above have "BODY" at 64001).
TEST_F(LoadLbm, BodyAtPosition64000IsFound) {
  Bytes file = colour_map_only(12, colour_ramp());
  file.resize(64000, 0);
  append(file, "BODY");
  // The length field; the runs start after these four bytes.
  append(file, Bytes{0, 0, 0, 0});
  append(file, repeat_runs(64000, 3));
  t.fill_screen(0xEE);
  EXPECT_EQ(load(file), 0);
  EXPECT_EQ(t.screen(0), 3);
  EXPECT_EQ(t.screen(63999), 3);
}

TEST_F(LoadLbm, MissingFileChangesNothing) {
  t.fill_screen(0xEE);
  // Called directly, because the load helper would first create the file.
  EXPECT_EQ(load_lbm("absent.lbm"), -1);
  EXPECT_EQ(t.last_refusal().path, (t.data_dir() / "absent.lbm").string());
  EXPECT_EQ(t.last_refusal().reason, "No such file or directory");
  EXPECT_TRUE(t.dac.all_untouched());
  EXPECT_EQ(t.screen(0), 0xEE);
}

TEST_F(LoadLbm, TruncatedBodyStopsAtTheEndOfTheDataWithMinusOne) {
  struct Case {
    const char* what;
    Bytes tail;        // after 1000 bytes of colour 1
    uint16_t written;  // bytes of the screen changed in all
  };
  // Control byte 5 asks for six bytes but three are left, and those three are still copied: 1003.
  // A repeat without its data byte writes nothing.
  const Case cases[] = {
      {"ends between runs", {}, 1000},
      {"ends inside a literal run", {5, 2, 2, 2}, 1003},
      {"ends before a repeat run's byte", {0x81}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.fill_screen(0xEE);
    Bytes body = repeat_runs(1000, 1);
    append(body, c.tail);
    EXPECT_EQ(load(picture_file(12, colour_ramp(), body)), -1);
    EXPECT_EQ(t.last_refusal().reason, "the BODY ends before the picture's 64000 pixels");
    EXPECT_EQ(t.dac.entries[255][0], 63) << "the palette was set";
    // The last byte written and the one after it together fix where the unpacking stopped.
    EXPECT_NE(t.screen(uint16_t(c.written - 1)), 0xEE);
    EXPECT_EQ(t.screen(c.written), 0xEE);
  }
}

}  // namespace

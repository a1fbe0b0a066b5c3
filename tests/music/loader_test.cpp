// The module loader: layouts, headers, patterns, samples, the loop rule and every failure.
#include <gtest/gtest.h>

#include <cstring>

#include "music/period_table.h"
#include "music/song.h"
#include "tests/music/music_fixture.h"

namespace {

using musictest::MusicMachine;

// The small song most tests start from and then alter: one order, one pattern, and sample bytes 1
// to 4, by which a test can recognise instrument 1's data in memory.
modfile::Builder one_pattern_song(const std::string& tag = "M.K.") {
  modfile::Builder mod(tag);
  mod.order({0}, 1);
  mod.instrument(1).length_words = 8;
  mod.instrument(1).volume = 40;
  mod.instrument(1).data = {1, 2, 3, 4};
  return mod;
}

// The tag in the file may disagree with the layout around it: "4CHN" is put over 15-instrument
// data and must not be taken for the mark of 31 instruments.
struct TagCase {
  const char* tag;
  bool written_as_31;  // the file's real layout
  uint16_t expected_count;
};

TEST(Loader, LayoutTagIsMatchedWithoutRegardToCase) {
  const TagCase cases[] = {{"M.K.", true, 31}, {"m.k.", true, 31},  {"Flt4", true, 31},
                           {"FLT4", true, 31}, {"4CHN", false, 15}, {"", false, 15}};
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.tag);
    MusicMachine m;
    modfile::Builder mod(c.written_as_31 ? c.tag : "");
    mod.order({0, 1}, 2);
    // Instrument 15 is the last one that both layouts have, so its header ends up at index 14 in
    // either.
    mod.instrument(15).volume = 33;
    std::vector<uint8_t> bytes = mod.bytes();
    // Offset 1080 is where a 31-instrument file has its tag: 20 + 31 * 30 + 2 + 128. With 15
    // instruments the header ends at 600, so the tag lands inside the first pattern and disturbs
    // no instrument or order.
    if (!c.written_as_31) std::copy_n(c.tag, std::strlen(c.tag), bytes.begin() + 1080);
    m.write_file("test.mod", bytes);
    ASSERT_TRUE(m.load());
    EXPECT_EQ(instrument_count, c.expected_count);
    EXPECT_EQ(ins_volume[14], 33);  // headers, then the order list, read in the right layout
    EXPECT_EQ(order_list[1], 1);
    EXPECT_EQ(pattern_count, 2);
  }
}

TEST(Loader, PatternCountCoversTheWholeOrderList) {
  MusicMachine m;
  modfile::Builder mod = one_pattern_song();
  mod.order({0, 1, 2}, 3);
  // Slot 127 lies beyond the three orders of the song, yet its 9 counts: the highest number in the
  // 128 slots plus one gives 10. Counting the song's own orders alone would give 3, and pattern
  // data would then be read as samples.
  mod.set_order_slot(127, 9);
  m.write(mod);
  ASSERT_TRUE(m.load());
  EXPECT_EQ(pattern_count, 10);
  EXPECT_FALSE(patterns[9].is_null());
  EXPECT_TRUE(patterns[10].is_null());
  // The samples follow all ten patterns.
  EXPECT_EQ(pc::peekb({0, ins_sample_seg[0]}), 1);
}

// The note is 1 plus the period's place in the first row of the period table: 428 is at place 12
// and gives 13, 113 is at 35 and gives 36. Period 0 gives note 0, and so does 907, which opens row
// 8 instead.
TEST(Loader, CellsBecomeInstrumentNoteEffectParameter) {
  MusicMachine m;
  modfile::Builder mod = one_pattern_song();
  mod.cell(0, 0, 0, {.instrument = 17, .period = 428, .effect = 0xC, .parameter = 0x20});
  mod.cell(0, 0, 1, {.instrument = 1, .period = 0, .effect = 0xA, .parameter = 0x01});
  mod.cell(0, 0, 2, {.instrument = 2, .period = 907, .effect = 0xF, .parameter = 0x06});
  mod.cell(0, 63, 3, {.instrument = 31, .period = 113, .effect = 0, .parameter = 0});
  std::vector<uint8_t> bytes = mod.bytes();
  // 1084 is the first byte after the four-character tag, so it belongs to row 0, channel 0. It
  // also carries the 16 of instrument 17, so the loader has to clear the added bits and still keep
  // that one.
  bytes[1084] |= 0xE0;  // bits 5-7 of byte 0 are not part of the cell
  m.write_file("test.mod", bytes);
  ASSERT_TRUE(m.load());
  const auto cell = [](int row, int ch) {
    // A converted cell takes four bytes, a row sixteen. Row 63, channel 3 is at 63 * 16 + 3 * 4 =
    // 1020, the last cell of a 1024-byte pattern.
    const pc::FarPtr at = patterns[0] + uint16_t(row * 16 + ch * 4);
    return std::array<int, 4>{pc::peekb(at), pc::peekb(at + 1), pc::peekb(at + 2),
                              pc::peekb(at + 3)};
  };
  EXPECT_EQ(cell(0, 0), (std::array<int, 4>{17, 13, 0xC, 0x20}));
  EXPECT_EQ(cell(0, 1), (std::array<int, 4>{1, 0, 0xA, 0x01}));
  EXPECT_EQ(cell(0, 2), (std::array<int, 4>{2, 0, 0xF, 0x06}));
  EXPECT_EQ(cell(63, 3), (std::array<int, 4>{31, 36, 0, 0}));
}

TEST(Loader, InstrumentHeaders) {
  MusicMachine m;
  modfile::Builder mod = one_pattern_song();
  mod.instrument(1).volume = 64;
  // Volumes are cut to 64: 200 becomes 64, while 64 and 63, at the limit and just below it, stay
  // as they are.
  mod.instrument(2).volume = 200;
  mod.instrument(3).volume = 63;
  mod.instrument(3).finetune = 0xF7;  // kept whole
  m.write(mod);
  ASSERT_TRUE(m.load());
  EXPECT_EQ(ins_volume[0], 64);
  EXPECT_EQ(ins_volume[1], 64);
  EXPECT_EQ(ins_volume[2], 63);
  EXPECT_EQ(ins_finetune[2], 0xF7);
}

// The inputs are in words, as the file has them, and the expected length is in bytes. For a looped
// sample that length is the end of the loop, not the size of the data.
struct LoopCase {
  const char* what;
  uint16_t length_words, loop_start_words, loop_length_words;
  uint8_t looped;
  uint16_t length_bytes;
};

// A loop of one word counts as none. Otherwise the length becomes (start + loop length) * 2, at
// most the data's size: (10 + 2) * 2 = 24, but 80 + 40 words is cut to 100, or 200 bytes. A start
// of 120 in 100 words drops the loop and keeps the full length.
TEST(Loader, LoopRule) {
  const LoopCase cases[] = {
      {"one-word loop: plays once", 100, 0, 1, 0, 200},
      {"two-word loop: ends at its end", 100, 10, 2, 1, 24},
      {"loop inside the sample", 100, 20, 30, 1, 100},
      {"loop past the data: cut at the data's end", 100, 80, 40, 1, 200},
      {"loop starting past the data: no loop", 100, 120, 10, 0, 200},
      {"no data: no loop", 0, 0, 10, 0, 0},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    MusicMachine m;
    modfile::Builder mod = one_pattern_song();
    modfile::Instrument& ins = mod.instrument(1);
    ins.length_words = c.length_words;
    ins.loop_start_words = c.loop_start_words;
    ins.loop_length_words = c.loop_length_words;
    m.write(mod);
    ASSERT_TRUE(m.load());
    EXPECT_EQ(ins_looped[0], c.looped);
    EXPECT_EQ(ins_length[0], c.length_bytes);
    // Start and loop length are the header's values doubled, even where the loop is cut or
    // dropped: the 40-word loop that is cut still reads 80 bytes here.
    EXPECT_EQ(ins_loop_start[0], c.loop_start_words * 2);
    EXPECT_EQ(ins_loop_length[0], c.loop_length_words * 2);
  }
}

TEST(Loader, EachSampleStartsAtOffsetZeroOfItsOwnSegment) {
  MusicMachine m;
  modfile::Builder mod = one_pattern_song();
  mod.instrument(2).length_words = 0;
  mod.instrument(3).length_words = 2;
  mod.instrument(3).data = {-5, 6, -7, 8};
  m.write(mod);
  ASSERT_TRUE(m.load());
  EXPECT_EQ(ins_sample_seg[1], 0);  // no data, no segment
  ASSERT_NE(ins_sample_seg[2], 0);
  EXPECT_GT(ins_sample_seg[2], ins_sample_seg[0]);
  // -5 and 251 are the same byte in memory, so the cast is needed to compare it with the signed
  // sample data.
  for (uint16_t i = 0; i < 4; ++i)
    EXPECT_EQ(int8_t(pc::peekb({i, ins_sample_seg[2]})), mod.instrument(3).data[i]);
  // Instrument 1 is read back after instrument 3 was loaded, which shows that the later sample did
  // not overwrite the earlier one.
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(pc::peekb({i, ins_sample_seg[0]}), i + 1);
}

TEST(Loader, FifteenInstrumentLayoutLeavesTheRestEmpty) {
  MusicMachine m;
  modfile::Builder mod("");
  mod.order({0}, 1);
  mod.instrument(15).length_words = 3;
  mod.instrument(15).data = {9, 9, 9, 9, 9, 9};
  // This layout has no instrument 20. The cell keeps the number all the same, while the tables at
  // index 19 must stay zero and not be filled from the bytes that follow the fifteenth header.
  mod.cell(0, 0, 0, {.instrument = 20, .period = 428});
  m.write(mod);
  ASSERT_TRUE(m.load());
  EXPECT_EQ(instrument_count, 15);
  EXPECT_EQ(pc::peekb({5, ins_sample_seg[14]}), 9);
  EXPECT_EQ(ins_length[19], 0);
  EXPECT_EQ(ins_sample_seg[19], 0);
  EXPECT_EQ(pc::peekb(patterns[0]), 20);
}

// A tick is a fiftieth of a second in whole samples, rounded down: 4096 / 50 = 81.92 gives 81, and
// 22527 / 50 = 450.54 gives 450. These two are also the lowest and highest rates that load
// accepts.
TEST(Loader, ResetsTheSongStateAndTheTickLength) {
  const std::pair<uint16_t, uint16_t> rates[] = {{8000, 160},  {10000, 200}, {13000, 260},
                                                 {16000, 320}, {21000, 420}, {4096, 81},
                                                 {22527, 450}};
  for (auto [rate, samples] : rates) {
    SCOPED_TRACE(rate);
    MusicMachine m;
    m.write(one_pattern_song());
    ASSERT_TRUE(m.load(rate));
    EXPECT_EQ(mix_rate, rate);
    EXPECT_EQ(tick_samples, samples);
    EXPECT_EQ(tick_samples_base, samples);
    // The song stands one step before its start: one count to go, tick 5 as the last of speed 6,
    // row 63 as the last of 64, and position -1 just ahead of order 0.
    EXPECT_EQ(tick_countdown, 1);
    EXPECT_EQ(song_tick, 5);
    EXPECT_EQ(song_row, 63);
    EXPECT_EQ(song_pos, -1);
    EXPECT_EQ(song_pattern, 0);
    EXPECT_EQ(song_speed, 6);
    for (int v = 0; v < 4; ++v) {
      // Instrument indexes run from 0 to 30, so 255 cannot be mistaken for a chosen instrument.
      EXPECT_EQ(voice_instrument[v], 255);
      EXPECT_EQ(voice_volume[v], 0);
      EXPECT_EQ(voice_end[v], 0xFFFF);
    }
  }
}

// 4095 and 22528 are each one outside the accepted range. The missing file is asked for at a valid
// rate, so the file alone causes status 6, and nothing is printed for it.
TEST(Loader, EndsTheProcessWithAFailureStatus) {
  const struct {
    uint16_t rate;
    const char* file;
    const char* message;
    int status;
  } cases[] = {{21000, "missing.mod", "", 6},
               {4095, "test.mod", "Invalid rate!\n", 1},
               {22528, "test.mod", "Invalid rate!\n", 1},
               {0, "test.mod", "Invalid rate!\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    // The machine is made outside the try block so that its console can still be read after the
    // exception.
    MusicMachine m;
    m.write(one_pattern_song());
    try {
      m.load(c.rate, c.file);
      // For these cases load must leave by throwing ProgramExit; getting here means that it
      // returned.
      ADD_FAILURE() << "the process should have ended";
    } catch (const pc::ProgramExit& e) {
      EXPECT_EQ(e.status, c.status);
    }
    EXPECT_EQ(m.console(), c.message);
  }
}

// Each heap runs out at a later stage: 40 is below the 59 of the header block, 100 leaves 41 for a
// pattern of 65, and the third leaves 200 for a sample of 252. The last has room for one step
// table, and the 60 left over are too few for another.
TEST(Loader, ReportsEachShortageAndReturns) {
  // Paragraphs: the header block takes 59, a pattern 65, the 4000-byte sample 252, a step
  // table 129.
  const struct {
    uint16_t heap_paragraphs;
    const char* message;
  } cases[] = {{40, "Not enough memory!\n"},
               {100, "Out of memory while loading patterns!\n"},
               {59 + 65 + 200, "Out of memory while loading samples!\n"},
               {59 + 65 + 252 + 129 + 60, "Not enough memory!\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heap_paragraphs);
    MusicMachine m(test_support::with_heap(c.heap_paragraphs));
    modfile::Builder mod = one_pattern_song();
    mod.instrument(1).length_words = 2000;
    m.write(mod);
    // Running out of memory is reported by a false result and a message, unlike a bad rate or a
    // missing file, which end the process.
    EXPECT_FALSE(m.load());
    EXPECT_EQ(m.console(), c.message);
    // The position reads -1 after each failure, even the one at the header block.
    EXPECT_EQ(song_pos, -1);
  }
}

// With an order count of 0, load returns false and prints its message, but the pattern is in
// memory and its notes are converted by then.
TEST(Loader, AnEmptySongIsReportedAfterLoading) {
  MusicMachine m;
  modfile::Builder mod = one_pattern_song();
  mod.order({0}, 0);
  mod.cell(0, 0, 0, {.instrument = 1, .period = 428});
  m.write(mod);
  EXPECT_FALSE(m.load());
  EXPECT_EQ(m.console(), "Heh! A bit odd MOD!\n");
  EXPECT_EQ(pc::peekb(patterns[0] + 1), 13);  // converted all the same
  EXPECT_EQ(musictest::step_of_period(428), (std::pair<uint16_t, uint16_t>{0, 25861}));
}

// The table is laid out flat, 36 periods to a row, so row r starts at r * 36 and row 15 ends at
// index 575. A smaller period is a higher note. Row 8 starts at 907 and row 15 at 862, both lower
// in pitch than the 856 of row 0.
TEST(PeriodTable, RowsRunFromTheLowestNote) {
  EXPECT_EQ(period_table[0], 856);
  EXPECT_EQ(period_table[35], 113);
  EXPECT_EQ(period_table[8 * 36], 907);
  EXPECT_EQ(period_table[8 * 36 + 35], 120);
  EXPECT_EQ(period_table[15 * 36], 862);
  EXPECT_EQ(period_table[15 * 36 + 35], 114);
}

}  // namespace

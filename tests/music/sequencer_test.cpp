// The tick sequencer on small songs: rows, notes, each effect, position changes and the end.
#include "music/sequencer.h"

#include <gtest/gtest.h>

#include "music/period_table.h"
#include "music/song.h"
#include "tests/music/music_fixture.h"

namespace {

using musictest::step_of_period;
using musictest::voice_step;
using Step = std::pair<uint16_t, uint16_t>;

// The period of index 12 in the finetune 0 row when counting from 0, which is what voice_note
// holds.
constexpr uint16_t p428 = 428;  // note 13 of row 0

// Tests put their cells into `mod` first and load it afterwards. Loading writes out the module's
// bytes as they are at that moment, so a cell set after start() does not reach the song being
// played.
class Sequencer : public ::testing::Test {
 protected:
  Sequencer() {
    // Position 0 plays pattern 0, where cell() writes, and positions 1 to 7 play pattern 1. The
    // song's length is 8, so 7 is its last position.
    mod.order({0, 1, 1, 1, 1, 1, 1, 1}, 8);
    modfile::Instrument& plain = mod.instrument(1);
    // Lengths and loops count words of two bytes: 500 words are the 1000 bytes of data below, and
    // the voice's end comes out as 1000.
    plain.length_words = 500;
    plain.volume = 32;
    plain.data.assign(1000, 1);
    mod.instrument(2).length_words = 0;  // no sample data
    modfile::Instrument& looped = mod.instrument(3);
    looped.length_words = 50;
    looped.loop_start_words = 10;
    looped.loop_length_words = 20;
    mod.instrument(4) = plain;
    // Low enough that a single slide by 15 has to stop at 0.
    mod.instrument(4).volume = 10;
    mod.instrument(5) = plain;
    mod.instrument(5).finetune = 0x1F;  // names row 15 by its low nibble
    mod.cell(1, 0, 0, {});              // pattern 1: empty
  }
  void cell(int row, int voice, modfile::Cell c) { mod.cell(0, row, voice, c); }
  void start() { m.load_and_prepare(mod); }
  void tick() { sequencer_tick(); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // The rest of the current row, then the next row step.
  void next_row() {
    // Right after a row step song_tick is already 0, so one tick must run before the test of it.
    // At speed 6 this makes six ticks, the last being the next row's step.
    do tick();
    while (song_tick != 0);
  }

  modfile::Builder mod;
  musictest::MusicMachine m;
};

TEST_F(Sequencer, FirstTickPlaysRowZeroOfPositionZero) {
  cell(0, 0, {.instrument = 1, .period = p428});
  start();
  tick();
  EXPECT_EQ(song_pos, 0);
  EXPECT_EQ(song_row, 0);
  EXPECT_EQ(song_tick, 0);
  // At the load rate of 21000 and tempo 125 a tick lasts 21000 * 5 / 2 / 125 = 420 samples.
  EXPECT_EQ(tick_countdown, 420);
  EXPECT_EQ(voice_active[0], 1);
  // Instruments count from 1 in a cell and from 0 here, where 0 is instrument 1.
  EXPECT_EQ(voice_instrument[0], 0);
  EXPECT_EQ(voice_volume[0], 32);
  EXPECT_EQ(voice_end[0], 1000);
  EXPECT_EQ(pc::FarPtr(voice_ptr[0]), (pc::FarPtr{0, ins_sample_seg[0]}));
  EXPECT_EQ(voice_period[0], 428);
  EXPECT_EQ(voice_note[0], 12);
  EXPECT_EQ(voice_step(0), step_of_period(428));
}

// A slides on the five ticks after the row step: A32 gives 32 + 5 * 3 = 47, its low nibble
// ignored. EA and EB act once a row, so EA5 gives 32 + 5 = 37. Results are held to 0 to 64, as
// with C50, which is 80.
TEST_F(Sequencer, VolumeEffects) {
  const struct {
    const char* what;
    uint8_t instrument, effect, parameter;
    int16_t volume_after_row;
  } cases[] = {{"A10 raises on 5 ticks", 1, 0xA, 0x10, 37},
               {"A01 lowers on 5 ticks", 1, 0xA, 0x01, 27},
               {"A32: both nibbles raise by the high one", 1, 0xA, 0x32, 47},
               {"A0F from 10 stops at 0", 4, 0xA, 0x0F, 0},
               {"AF0 stops at 64", 1, 0xA, 0xF0, 64},
               {"C50 gives 64", 1, 0xC, 0x50, 64},
               {"C20", 1, 0xC, 0x20, 32},
               {"EA5 fine up", 1, 0xE, 0xA5, 37},
               {"EBF fine down", 4, 0xE, 0xBF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cell(
        0, 1,
        {.instrument = c.instrument, .period = p428, .effect = c.effect, .parameter = c.parameter});
    // Constructing a new machine runs music_initial_data again, so each case begins from the
    // start-up state and not from what the case before it left behind.
    musictest::MusicMachine fresh;
    fresh.load_and_prepare(mod);
    // The row step and the five ticks after it; a seventh tick would already play row 1.
    ticks(6);
    EXPECT_EQ(voice_volume[1], c.volume_after_row);
  }
}

TEST_F(Sequencer, VolumeEffectsNeedAnActiveVoice) {
  cell(0, 2, {.effect = 0xC, .parameter = 0x20});
  // Instrument 2 has length 0, so the note cuts the voice, and C40 in the same cell then finds it
  // inactive and leaves the volume at 0.
  cell(0, 3, {.instrument = 2, .period = p428, .effect = 0xC, .parameter = 0x40});
  start();
  voice_active[3] = 1;  // playing before the row: the empty instrument cuts it first
  tick();
  EXPECT_EQ(voice_volume[2], 0);
  EXPECT_EQ(voice_active[3], 0);
  EXPECT_EQ(voice_volume[3], 0);
  EXPECT_EQ(voice_step(3), (Step{0, 0}));
  EXPECT_EQ(pc::FarPtr(voice_ptr[3]), (pc::FarPtr{0, silence_seg}));
}

// D's parameter is two decimal digits: 32h is row 32, not 50, and 99 lies past row 63 and gives
// row 0. The song's length ends the song when the position equals it: B08 starts again at 0, while
// B40 plays on from slot 64.
TEST_F(Sequencer, PositionChanges) {
  const struct {
    const char* what;
    modfile::Cell v0, v2;
    int16_t pos;
    uint16_t row;
  } cases[] = {
      {"D32", {.effect = 0xD, .parameter = 0x32}, {}, 1, 32},
      {"B05 then D10",
       {.effect = 0xB, .parameter = 0x05},
       {.effect = 0xD, .parameter = 0x10},
       5,
       10},
      {"D10 then B05",
       {.effect = 0xD, .parameter = 0x10},
       {.effect = 0xB, .parameter = 0x05},
       5,
       0},
      {"B00", {.effect = 0xB, .parameter = 0x00}, {}, 0, 0},
      {"B07 then D05: row 5 of the last position",
       {.effect = 0xB, .parameter = 0x07},
       {.effect = 0xD, .parameter = 0x05},
       7,
       5},
      {"D to row 99 goes to row 0", {.effect = 0xD, .parameter = 0x99}, {}, 1, 0},
      {"B to the song's length ends it", {.effect = 0xB, .parameter = 0x08}, {}, 0, 0},
      {"B past the song's length plays that slot", {.effect = 0xB, .parameter = 0x40}, {}, 64, 0},
      {"B past the order list ends the song", {.effect = 0xB, .parameter = 0xFF}, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cell(1, 0, c.v0);  // row 1, so that a jump back to row 0 does not meet it again
    // Voice 0's effect runs before voice 2's. D keeps the position that B stored, but B sets the
    // row back to 0, so the order of the two decides between row 10 and row 0.
    cell(1, 2, c.v2);
    musictest::MusicMachine fresh;
    fresh.load_and_prepare(mod);
    tick();
    // The first call reaches row 1, whose effects only store the change; the second carries it
    // out, since the jump happens when the next row is due.
    next_row();
    next_row();
    EXPECT_EQ(song_pos, c.pos);
    EXPECT_EQ(song_row, c.row);
    EXPECT_EQ(song_pattern, order_list[c.pos]);
  }
}

TEST_F(Sequencer, SongEndSilencesEveryVoiceAndStartsAgain) {
  cell(0, 1, {.instrument = 1, .period = p428});
  cell(1, 0, {.effect = 0xF, .parameter = 0x00});
  start();
  tick();
  next_row();
  EXPECT_EQ(song_pos, 7);  // F00: the last position at once
  EXPECT_EQ(voice_active[1], 1);
  // F00 moved the position but not the row, so 62 more rows lead from row 1 to row 63, and the
  // call after the loop ends the song.
  for (int row = 2; row < 64; ++row) next_row();
  EXPECT_EQ(song_pos, 7);
  next_row();
  EXPECT_EQ(song_pos, 0);
  EXPECT_EQ(song_row, 0);
  // Row 0 has run again: its note restarted voice 1; the others stayed silent.
  EXPECT_EQ(voice_active[1], 1);
  EXPECT_EQ(voice_active[0], 0);
  EXPECT_EQ(voice_end[0], 0xFFFF);
  EXPECT_EQ(voice_step(0), (Step{0, 0}));
}

// A jump beyond the song's length plays on through the order list, unused slots too, and the
// song ends after slot 127.
TEST_F(Sequencer, JumpPastTheSongsLengthPlaysOnToTheLastSlot) {
  mod.cell(1, 0, 0, {.effect = 0xB, .parameter = 0x7E});  // at position 1
  mod.cell(2, 0, 0, {});
  // Unused slots name pattern 0, so pattern 2 here shows that the last slot was really reached.
  mod.set_order_slot(127, 2);
  start();
  tick();
  for (int row = 0; row < 64; ++row) next_row();
  EXPECT_EQ(song_pos, 125);  // row 0 of position 1 stored the position before the target
  next_row();
  EXPECT_EQ(song_pos, 126);
  EXPECT_EQ(song_pattern, 0);  // an unused slot
  for (int row = 0; row < 64; ++row) next_row();
  EXPECT_EQ(song_pos, 127);
  EXPECT_EQ(song_pattern, 2);
  for (int row = 0; row < 64; ++row) next_row();
  EXPECT_EQ(song_pos, 0);
  EXPECT_EQ(song_row, 0);
}

// Up to 20h the parameter sets the speed in ticks a row, above it the tempo. At rate 21000 a tick
// is 52500 / tempo samples, rounded down: 33 gives 1590, 255 gives 205.
TEST_F(Sequencer, SpeedAndTempo) {
  const struct {
    uint8_t parameter;
    uint16_t speed, samples;
  } cases[] = {{0x20, 32, 420}, {0x21, 6, 1590}, {0x7D, 6, 420}, {0xFF, 6, 205}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    cell(0, 0, {.effect = 0xF, .parameter = c.parameter});
    musictest::MusicMachine fresh;
    fresh.load_and_prepare(mod);
    tick();
    EXPECT_EQ(song_speed, c.speed);
    EXPECT_EQ(tick_samples, c.samples);
    // The new length counts from the very tick whose row step set it.
    EXPECT_EQ(tick_countdown, c.samples);
  }
}

// Periods pushed on ticks 1 to 5 of row 0 for an effect on voice 0's note.
struct PitchCase {
  const char* what;
  uint8_t instrument;
  uint16_t period;
  uint8_t effect, parameter;
  int16_t set_period;  // nonzero: voice_period after the row step
  // Compared through the mixer's step for the period, since arpeggio and vibrato push periods that
  // voice_period does not keep.
  std::array<int, 5> pushed;
  int16_t period_after;
};

// Arpeggio 37 on note 10 pushes notes 13, 17 and 10 in turn: 404, 320, 480. Slide parameters are
// signed bytes: 85h is -123, so sliding up by it gives 428 + 123 = 551, and the fourth step, 920,
// is held to 856.
TEST_F(Sequencer, PitchEffects) {
  const PitchCase cases[] = {
      {"arpeggio 37 on note 10", 1, 480, 0x0, 0x37, 0, {404, 320, 480, 404, 320}, 480},
      {"arpeggio past the row's last note stays on it",
       1,
       120,
       0x0,
       0xF1,
       0,
       {113, 113, 120, 113, 113},
       120},
      {"slide down stops at 856", 1, 428, 0x2, 0x05, 853, {856, 856, 856, 856, 856}, 856},
      {"slide up stops at 113", 1, 428, 0x1, 0x05, 115, {113, 113, 113, 113, 113}, 113},
      {"slide 85h goes the other way", 1, 428, 0x1, 0x85, 0, {551, 674, 797, 856, 856}, 856},
      {"vibrato 8F", 1, 428, 0x4, 0x8F, 0, {449, 457, 449, 428, 407}, 428},
      {"fine slide up E13", 1, 428, 0xE, 0x13, 0, {425, 425, 425, 425, 425}, 428},
      {"finetune byte 1Fh takes row 15", 5, 428, 0xE, 0x20, 0, {431, 431, 431, 431, 431}, 431},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    cell(0, 0,
         {.instrument = c.instrument,
          .period = c.period,
          .effect = c.effect,
          .parameter = c.parameter});
    musictest::MusicMachine fresh;
    fresh.load_and_prepare(mod);
    tick();
    // Set after the row step, because the row's note would overwrite it; 853 + 5 then passes the
    // limit of 856 on the first tick.
    if (c.set_period) voice_period[0] = c.set_period;
    for (int t = 0; t < 5; ++t) {
      SCOPED_TRACE(t + 1);
      // E effects act in the row step itself, so their five entries check the same step without
      // further ticks.
      if (c.effect != 0xE) tick();
      EXPECT_EQ(voice_step(0), step_of_period(c.pushed[t]));
    }
    EXPECT_EQ(voice_period[0], c.period_after);
  }
}

// The next row's 400 or 6xy goes on with the vibrato's speed and depth and its wave; 6 slides the
// volume by its parameter, whatever its nibbles would say as a vibrato.
TEST_F(Sequencer, VibratoWaveGoesOnIntoTheNextRow) {
  const struct {
    const char* what;
    uint8_t effect, parameter;
    int16_t volume;
  } cases[] = {{"400", 0x4, 0x00, 32}, {"621 slides the volume up by 2", 0x6, 0x21, 34}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cell(0, 0, {.instrument = 1, .period = p428, .effect = 0x4, .parameter = 0x8F});
    cell(1, 0, {.effect = c.effect, .parameter = c.parameter});
    musictest::MusicMachine fresh;
    fresh.load_and_prepare(mod);
    ticks(7);  // row 0, and row 1's step
    tick();    // position 48
    EXPECT_EQ(voice_vibrato_speed[0], 8);
    EXPECT_EQ(voice_vibrato_depth[0], 15);
    // Row 0's five ticks move the position by 5 * 8 = 40, the row step leaves it alone, and this
    // tick adds 8. At 48 the wave is at its lowest: 255 * 15 / 128 = 29 below 428.
    EXPECT_EQ(voice_vibrato_pos[0], 48);
    EXPECT_EQ(voice_step(0), step_of_period(428 - 29));
    EXPECT_EQ(voice_volume[0], c.volume);
  }
}

TEST_F(Sequencer, TremoloSwingsAroundTheDefaultVolume) {
  cell(0, 0, {.instrument = 1, .period = p428, .effect = 0x7, .parameter = 0x1F});
  start();
  tick();
  // Speed 1 moves this to 16, the top of the wave, before it is used; 47 below likewise becomes
  // 48, the bottom, where 32 - 59 is held to 0.
  voice_tremolo_pos[0] = 15;
  voice_volume[0] = 5;
  tick();
  EXPECT_EQ(voice_volume[0], 64);  // 32 + 255 * 15 / 64, clamped
  voice_tremolo_pos[0] = 47;
  tick();
  EXPECT_EQ(voice_volume[0], 0);
}

TEST_F(Sequencer, TonePortamento) {
  cell(0, 0, {.instrument = 1, .period = p428});
  cell(1, 0, {.effect = 0x3, .parameter = 0x20});
  start();
  ticks(7);
  // Row 1 has no note to set a target, so it is set by hand once the row step is over.
  voice_porta_target[0] = 300;
  const int expected[] = {396, 364, 332, 300, 300};
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE(t + 1);
    // Reaching the target exactly does not end the slide: tick 4 lands on 300 with the flag still
    // set, and tick 5, which would pass it, holds the period at 300 and clears the flag.
    EXPECT_EQ(voice_porta_on[0], 1);
    tick();
    EXPECT_EQ(voice_period[0], expected[t]);
    EXPECT_EQ(voice_step(0), step_of_period(expected[t]));
  }
  EXPECT_EQ(voice_porta_on[0], 0);
}

TEST_F(Sequencer, PortamentoNoteSetsTheTargetOnlyAndFiveSlidesTheVolume) {
  cell(0, 0, {.instrument = 4, .period = p428});
  cell(1, 0, {.instrument = 4, .period = 214, .effect = 0x3, .parameter = 0x10});
  cell(2, 0, {.period = 856, .effect = 0x5, .parameter = 0x0F});
  start();
  ticks(7);
  EXPECT_EQ(voice_porta_target[0], 214);
  EXPECT_EQ(voice_period[0], 428);
  EXPECT_EQ(voice_volume[0], 10);
  ticks(5);
  EXPECT_EQ(voice_period[0], 428 - 5 * 16);
  tick();  // row 2: target 856, speed kept, volume slide -15
  tick();
  EXPECT_EQ(voice_volume[0], 0);
  EXPECT_EQ(voice_period[0], 348);  // the slide to 0 ends each tick before the portamento
  // A portamento step at the kept speed of 16 would have given 364.
  tick();
  EXPECT_EQ(voice_period[0], 348);
}

TEST_F(Sequencer, NotesAndInstrumentsWithoutEachOther) {
  cell(0, 0, {.period = p428});  // never had an instrument: nothing happens
  cell(0, 1, {.instrument = 1, .period = p428, .effect = 0xC, .parameter = 0x10});
  cell(1, 1, {.period = 214});    // restarts the sample at the new pitch, same volume
  cell(2, 1, {.instrument = 1});  // default volume back, the sample goes on
  start();
  tick();
  EXPECT_EQ(voice_active[0], 0);
  EXPECT_EQ(voice_step(0), (Step{0, 0}));
  // A mark inside the sample: offset 0 after the next row means the note restarted it, 300 that it
  // went on.
  voice_ptr[1] = pc::FarPtr{300, ins_sample_seg[0]};
  next_row();
  EXPECT_EQ(pc::FarPtr(voice_ptr[1]).off, 0);
  EXPECT_EQ(voice_volume[1], 16);
  EXPECT_EQ(voice_step(1), step_of_period(214));
  voice_ptr[1] = pc::FarPtr{300, ins_sample_seg[0]};
  next_row();
  EXPECT_EQ(pc::FarPtr(voice_ptr[1]).off, 300);
  EXPECT_EQ(voice_volume[1], 32);
  EXPECT_EQ(voice_period[1], 214);
}

// The parameter counts 256 bytes: 3 gives 768, inside 1000, and 4 gives 1024, past it. Instrument
// 3 has 100 bytes, so 256 falls back to its loop start, word 10 or byte 20.
TEST_F(Sequencer, SampleOffsetStaysInsideTheSample) {
  const struct {
    const char* what;
    uint8_t instrument, parameter;
    uint16_t offset;
    uint8_t active;
  } cases[] = {{"inside", 1, 0x03, 0x300, 1},
               {"past a sample without loop: silent", 1, 0x04, 0, 0},
               {"past a looped sample: its loop start", 3, 0x01, 20, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cell(0, 0,
         {.instrument = c.instrument, .period = p428, .effect = 0x9, .parameter = c.parameter});
    musictest::MusicMachine fresh;
    fresh.load_and_prepare(mod);
    tick();
    EXPECT_EQ(pc::FarPtr(voice_ptr[0]).off, c.offset);
    EXPECT_EQ(voice_active[0], c.active);
  }
}

TEST_F(Sequencer, PeriodsOutsideTheStepTablesAreHeldToThem) {
  cell(0, 0, {.instrument = 1, .period = p428});
  cell(1, 0, {.effect = 0x3, .parameter = 0xFF});
  cell(0, 1, {.effect = 0xE, .parameter = 0x1F});  // period still 0
  start();
  tick();
  EXPECT_EQ(voice_step(1), (Step{0, 0}));
  next_row();
  // 428 - 255 = 173 on the first tick; the second would go below 0.
  ticks(2);  // the target was never set: down to 0 and off
  EXPECT_EQ(voice_period[0], 0);
  EXPECT_EQ(voice_porta_on[0], 0);
  EXPECT_EQ(voice_step(0), (Step{0, 0}));
  // A period too large for the tables takes the step of entry 1023.
  push_period(2, 5000);
  EXPECT_EQ(voice_step(2), step_of_period(1023));
}

}  // namespace

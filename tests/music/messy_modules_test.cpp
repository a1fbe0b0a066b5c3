// Modules of the shapes found in the wild (more channels, the old layout, cut short, loops past
// their data, extreme effect parameters) load and play without reading anything but sample data:
// before every mixed sample each voice points inside its sample or the silent one.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/music_fixture.h"

namespace {

constexpr uint16_t rate = 8000;

// Where a voice may read: every sample's segment up to its playing end, and the silent sample.
std::map<uint16_t, uint32_t> readable_samples() {
  std::map<uint16_t, uint32_t> r{{silence_seg, 16}};
  for (int i = 0; i < max_instruments; ++i)
    if (ins_sample_seg[i] != 0)
      r[ins_sample_seg[i]] = std::max<uint32_t>(r[ins_sample_seg[i]], ins_length[i]);
  return r;
}

void expect_voices_inside(const std::map<uint16_t, uint32_t>& readable, const char* when) {
  for (int v = 0; v < 4; ++v) {
    const pc::FarPtr p = voice_ptr[v];
    const auto it = readable.find(p.seg);
    ASSERT_NE(it, readable.end()) << when << ": voice " << v << " reads segment " << p.seg;
    ASSERT_LT(p.off, it->second) << when << ": voice " << v << " at " << p.off;
  }
}

// Plays one sample per mixer call, checking the voices after every tick and every sample.
// Returns false when the loader refused the file (it printed why).
bool play_checked(musictest::MusicMachine& m, double seconds) {
  if (!m.load(rate)) return false;
  std::map<uint16_t, uint32_t> readable = readable_samples();
  prepare_playback([&readable] {
    sequencer_tick();
    expect_voices_inside(readable, "after a tick");
  });
  mix_out = pc::farmalloc(16);
  mix_samples = 1;
  for (int i = 0; i < int(seconds * rate) && !::testing::Test::HasFatalFailure(); ++i) {
    mix_block();
    expect_voices_inside(readable, "after a sample");
  }
  return true;
}

modfile::Builder busy_song(const std::string& tag = "M.K.", int channels = 4) {
  modfile::Builder mod(tag, channels);
  const int instruments = tag.empty() ? 15 : 31;
  for (int i = 1; i <= instruments; ++i) {
    modfile::Instrument& ins = mod.instrument(i);
    ins.length_words = uint16_t(20 + i * 7);
    ins.loop_start_words = uint16_t(i % 3 == 0 ? 5 : 0);
    ins.loop_length_words = uint16_t(i % 3 == 0 ? 10 : 1);
    ins.finetune = uint8_t(i * 37);
    for (int k = 0; k < ins.length_words * 2; ++k) ins.data.push_back(int8_t(k * i));
  }
  const uint16_t periods[] = {856, 428, 113, 907, 0, 214};
  const uint8_t effects[][2] = {{0x0, 0xFF}, {0x1, 0xFF}, {0x2, 0x80}, {0x3, 0xFF}, {0x4, 0xFF},
                                {0x5, 0xF0}, {0x6, 0x0F}, {0x7, 0xFF}, {0x9, 0xFF}, {0xA, 0xF1},
                                {0xC, 0xFF}, {0xE, 0x1F}, {0xE, 0x2F}, {0xE, 0xAF}, {0xF, 0x21}};
  for (int p = 0; p < 3; ++p)
    for (int row = 0; row < 64; ++row)
      for (int ch = 0; ch < channels; ++ch) {
        const int k = p * 64 * channels + row * channels + ch;
        const auto& e = effects[k % std::size(effects)];
        mod.cell(p, row, ch, {uint8_t(k % 33), periods[k % std::size(periods)], e[0], e[1]});
      }
  mod.cell(1, 40, 0, {.effect = 0xD, .parameter = 0x99});  // a break to row 99
  mod.cell(2, 50, 1, {.effect = 0xB, .parameter = 0xF0});  // a jump past the order list
  mod.order({0, 1, 2, 1}, 4);
  return mod;
}

TEST(MessyModules, MoreChannelsOldLayoutAndEffectsAtTheirLimits) {
  const struct {
    const char* what;
    std::string tag;
    int channels;
    const char* says;  // the loader's message; none: the module loads and plays
  } cases[] = {{"four channels", "M.K.", 4, ""},
               {"fifteen instruments", "", 4, ""},
               // An unknown tag means the old layout, whose song length falls on the name of
               // instrument 16 here: 0, an empty song.
               {"six channels", "6CHN", 6, "Heh! A bit odd MOD!\n"},
               {"eight channels", "8CHN", 8, "Heh! A bit odd MOD!\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    musictest::MusicMachine m;
    m.write(busy_song(c.tag, c.channels));
    EXPECT_EQ(play_checked(m, 20), std::string(c.says).empty());
    EXPECT_EQ(m.console(), c.says);
  }
}

TEST(MessyModules, CutShort) {
  const std::vector<uint8_t> whole = busy_song().bytes();
  for (size_t size : {size_t(1084 + 1500), size_t(1084 + 3 * 1024 + 100), whole.size() - 7}) {
    SCOPED_TRACE(size);
    musictest::MusicMachine m;
    m.write_file("test.mod", {whole.begin(), whole.begin() + ptrdiff_t(size)});
    ASSERT_TRUE(play_checked(m, 10));
  }
}

TEST(MessyModules, LoopsPastTheirDataAndPatternsPastTheSlots) {
  modfile::Builder mod = busy_song();
  mod.instrument(1).loop_start_words = 10;
  mod.instrument(1).loop_length_words = 60000;  // start + length wraps in 16 bits
  mod.instrument(2).loop_start_words = 30000;
  mod.instrument(2).loop_length_words = 20;
  mod.instrument(3).length_words = 40000;  // doubles past 16 bits
  mod.order({0, 1, 70, 2}, 4);             // pattern 70 has no slot
  mod.set_order_slot(100, 255);            // and the order list names pattern 255
  musictest::MusicMachine m;
  m.write(mod);
  ASSERT_TRUE(play_checked(m, 20));
  EXPECT_EQ(pattern_count, 0);  // 255 + 1 in 8 bits
  EXPECT_FALSE(patterns[63].is_null());
}

}  // namespace

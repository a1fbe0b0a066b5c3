// The mixer and the sequencer that patches its step operands between samples, on the show's own
// module, leave the same machine on every CPU engine as on the reference, to the nanosecond: a
// case per sampling rate and engine.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "common/data_segment.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"
#include "tests/support/engine_compare.h"

namespace {

struct Rate {
  const char* name;
  uint16_t hz;
};
void PrintTo(const Rate& r, std::ostream* os) {
  *os << r.name;
}

class MixerEngines : public ::testing::TestWithParam<std::tuple<Rate, test_support::Engine>> {};

TEST_P(MixerEngines, TheShowsModuleMixesAsOnTheReference) {
  const uint16_t rate = std::get<0>(GetParam()).hz;
  const test_support::Engine& compared = std::get<1>(GetParam());
  test_support::expect_engine_agrees(compared, [rate](const test_support::Engine& engine) {
    pc::MachineConfig config;
    config.data_dir = std::string(TUMKA_SOURCE_DIR) + "/assets";
    pc::Machine machine(config);
    pc::MachineBinding bound(machine);
    engine.select(machine.cpu);
    music_initial_data();
    EXPECT_TRUE(load_module("physical.mod", rate));
    prepare_playback(sequencer_tick);
    mix_samples = uint16_t(rate / 70);
    const pc::FarPtr halves = pc::farmalloc(uint32_t(2 * mix_samples));
    // Two positions and more: notes, arpeggios and slides patch the steps on every tick.
    for (int block = 0; block < 1200; ++block) {
      mix_out = halves + uint16_t(block % 2 * mix_samples);
      mix_block();
    }
    EXPECT_GE(int16_t(song_pos), 2);
    return test_support::snapshot(machine);
  });
}

INSTANTIATE_TEST_SUITE_P(, MixerEngines,
                         ::testing::Combine(::testing::Values(Rate{"8000_hz", 8000},
                                                              Rate{"21000_hz", 21000}),
                                            ::testing::ValuesIn(test_support::compared_engines())),
                         [](const auto& info) { return test_support::case_and_engine(info); });

}  // namespace

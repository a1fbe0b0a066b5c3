// The mixer and the sequencer that patches its step operands between samples, on the show's own
// module, leave the same machine on every CPU engine, to the nanosecond.
#include <gtest/gtest.h>

#include <string>

#include "common/data_segment.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"
#include "tests/support/engine_compare.h"

namespace {

TEST(MixerEngines, TheShowsModuleMixesTheSameOnEveryEngine) {
  for (const uint16_t rate : {8000, 21000}) {
    SCOPED_TRACE(rate);
    test_support::expect_engines_agree([rate](const test_support::Engine& engine) {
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
}

}  // namespace

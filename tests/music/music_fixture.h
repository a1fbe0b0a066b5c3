#pragma once
// The test machine with the music's start-up state, and the steps the music and mixer tests
// take on it: a module written to its data folder, loaded, and readied for the mixer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/data_segment.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "sound/mixer.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_machine.h"

namespace musictest {

class MusicMachine : public test_support::TestMachine {
 public:
  explicit MusicMachine(const pc::MachineConfig& config = {}) : TestMachine(config) {
    music_initial_data();
  }

  void write(const modfile::Builder& mod, const std::string& name = "test.mod") {
    write_file(name, mod.bytes());
  }
  // load_module; a process exit comes back as its status.
  bool load(uint16_t rate = 21000, const std::string& name = "test.mod") {
    return load_module(name.c_str(), rate);
  }
  // Loads and readies the song for the mixer with the sequencer's own tick.
  void load_and_prepare(const modfile::Builder& mod, uint16_t rate = 21000) {
    write(mod);
    ASSERT_TRUE(load(rate));
    prepare_playback(sequencer_tick);
  }
};

// The step currently in voice v's operands in the mixer's code.
inline std::pair<uint16_t, uint16_t> voice_step(int v) {
  return {pc::peekw({step_int_site[v], mixer_code_seg}),
          pc::peekw({step_frac_site[v], mixer_code_seg})};
}
inline std::pair<uint16_t, uint16_t> step_of_period(int p) {
  return {pc::peekw(step_int_table + uint16_t(p * 2)),
          pc::peekw(step_frac_table + uint16_t(p * 2))};
}

}  // namespace musictest

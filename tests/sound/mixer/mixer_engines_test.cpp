// The mixer's machine code on both CPU engines: four voices, looped and not, their steps patched
// into the code from C++ at every tick as the sequencer does and by the mixer itself as a sample
// ends, must leave the same output, memory, registers, clock and instruction count.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"
#include "tests/support/machine_outcome.h"

namespace {

constexpr uint16_t sample_seg = 0x2000;  // voice v's sample at sample_seg + v * 0x1000
constexpr pc::FarPtr out_buffer{0, 0x6000};
constexpr int calls = 120;
constexpr uint16_t samples_per_call = 300;

test_support::MachineOutcome mix_on(pc::CpuEngine engine) {
  pc::MachineConfig config;
  config.engine = engine;
  pc::Machine machine(config);
  std::mt19937 rng(1234);
  const auto pick = [&rng](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(rng);
  };

  mixer_load_code();
  find_step_sites();
  // Each tick gives some voices a new step, a new volume, or a new note.
  sequencer_entry = machine.cpu.add_native(
      [&] {
        tick_countdown = tick_samples;
        for (int v = 0; v < 4; ++v) {
          if (pick(3) == 0) set_voice_step(v, uint16_t(pick(3)), uint16_t(pick(65536)));
          if (pick(4) == 0) voice_volume[v] = int16_t(pick(65));
          if (pick(8) == 0) {
            voice_ptr[v] = pc::FarPtr{uint16_t(pick(256)), uint16_t(sample_seg + v * 0x1000)};
            voice_end[v] = uint16_t(300 + pick(4000));
          }
        }
      },
      pc::Cpu::StubReturn::far_return);
  for (int v = 0; v < 4; ++v) {
    const uint16_t seg = uint16_t(sample_seg + v * 0x1000);
    for (uint16_t i = 0; i < 0x1000; ++i) pc::pokeb(pc::FarPtr{i, seg}, uint8_t(pick(256)));
    voice_ptr[v] = pc::FarPtr{0, seg};
    voice_frac[v] = 0;
    voice_end[v] = uint16_t(1000 + 700 * v);
    voice_volume[v] = int16_t(16 * (v + 1));
    voice_instrument[v] = uint16_t(v);
    voice_active[v] = 1;
    ins_looped[v] = v % 2;  // voices 1 and 3 loop, 0 and 2 go silent at their end
    ins_loop_start[v] = uint16_t(100 * v);
    set_voice_step(v, uint16_t(v % 3), uint16_t(0x3000 * (v + 1)));
  }
  tick_samples = 420;
  tick_countdown = 1;
  for (int call = 0; call < calls; ++call) {
    mix_out = out_buffer + uint16_t(call * samples_per_call);
    mix_samples = samples_per_call;
    mix_block();
  }
  return test_support::outcome_of(machine);
}

TEST(MixerEngines, TheTranslatorMixesAsTheInterpreterDoes) {
  const test_support::MachineOutcome interpreted = mix_on(pc::CpuEngine::interpreter);
  const test_support::MachineOutcome translated = mix_on(pc::CpuEngine::translator);
  EXPECT_EQ(test_support::differences(interpreted, translated), "");
  EXPECT_GT(interpreted.instructions, uint64_t(calls) * samples_per_call * 40);
  EXPECT_GT(translated.translated, translated.instructions * 9 / 10);
}

}  // namespace

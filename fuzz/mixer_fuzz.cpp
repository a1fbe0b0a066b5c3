// The mixer's machine code on every CPU engine, its voices and steps from the input: each tick
// the mixer calls patches new steps into its own instructions (as the sequencer does, from
// inside the mixer's run), changes volumes and restarts voices. Every engine must leave the same
// machine: the mixed samples, the voices' state, the patched code, registers, time and
// instruction count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/data_segment.h"
#include "fuzz/byte_reader.h"
#include "fuzz/engine_outcome.h"
#include "music/loader.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"
#include "tests/support/engine_state.h"

namespace {

constexpr int blocks = 4;
constexpr uint16_t sample_bytes = 4096;

// Voice v plays from `start` of the samples to `start + length` (within the segment), at a
// step of up to 8 bytes a sample.
void set_voice(fuzz::ByteReader& in, int v, uint16_t samples_seg) {
  const uint16_t start = in.word() % sample_bytes;
  voice_ptr[v] = pc::FarPtr{start, samples_seg};
  voice_end[v] = uint16_t(start + in.word() % sample_bytes);
  voice_frac[v] = in.word();
}
void set_step(fuzz::ByteReader& in, int v) {
  const uint8_t whole = in.byte() % 8;
  set_voice_step(v, whole, in.word());
}

// A tick: for each voice a byte says what changes (bit 0 the step, 1 the volume, 2 where it
// plays, 3 its instrument), then the tick's length counts down again.
void tick(fuzz::ByteReader& in, uint16_t samples_seg) {
  for (int v = 0; v < 4; ++v) {
    const uint8_t what = in.byte();
    if (what & 1) set_step(in, v);
    if (what & 2) voice_volume[v] = int16_t(in.byte() % 65);
    if (what & 4) set_voice(in, v, samples_seg);
    if (what & 8) voice_instrument[v] = in.byte() % 32;
  }
  tick_countdown = tick_samples;
}

// Layout: samples a block, samples a tick and before the first, then for each instrument whether
// it loops and where, for each voice where it plays, its volume and instrument; the count of
// sample bytes (up to a kilobyte, repeated) and the bytes; each voice's step; then what each tick
// changes.
void mix(fuzz::ByteReader in) {
  music_initial_data();
  mix_samples = in.byte();
  tick_samples = uint16_t(1 + in.byte());
  tick_countdown = uint16_t(1 + in.byte() % tick_samples);
  for (int i = 0; i < 31; ++i) {
    ins_looped[i] = in.byte() & 1;
    ins_loop_start[i] = in.word() % sample_bytes;
  }
  const pc::FarPtr block = pc::farmalloc(sample_bytes + 16);
  const uint16_t samples_seg = uint16_t(block.seg + (block.off + 15) / 16);
  for (int v = 0; v < 4; ++v) {
    set_voice(in, v, samples_seg);
    voice_volume[v] = int16_t(in.byte() % 65);
    voice_instrument[v] = in.byte() % 32;
  }
  const size_t given = std::min<size_t>(in.word() % 1025, in.size - std::min(in.size, in.at));
  for (uint16_t i = 0; i < sample_bytes; ++i)
    pc::pokeb({i, samples_seg}, given ? in.data[in.at + i % given] : uint8_t(i));
  in.at += given;
  find_step_sites();
  for (int v = 0; v < 4; ++v) set_step(in, v);
  // Called only from the blocks mixed below.
  sequencer_entry =
      pc::native_entry([&in, samples_seg] { tick(in, samples_seg); }, pc::EntryReturn::far_return);
  mix_out = pc::farmalloc(256);
  for (int b = 0; b < blocks; ++b) mix_block();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<test_support::Engine>& all = test_support::engines();
  static const auto machines = [&all] {
    std::vector<std::unique_ptr<pc::Machine>> made;
    pc::MachineConfig config;
    config.engine = pc::CpuEngine::interpreter;  // each engine's own choice follows
    for (size_t i = 0; i < all.size(); ++i) made.push_back(std::make_unique<pc::Machine>(config));
    return made;
  }();
  fuzz::expect_engines_alike(
      [&](size_t engine, fuzz::Outcome& out) {
        pc::Machine& m = *machines[engine];
        const pc::MachineBinding bound(m);
        all[engine].select(m.cpu);
        mix(fuzz::ByteReader{data, size});
        out.state = test_support::view(m.cpu, m.memory, m.clock);
      },
      [&](size_t engine) { machines[engine]->reset(); });
  return 0;
}

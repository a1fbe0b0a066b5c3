// The module loader on any bytes, then the song played for 24 ticks: the sequencer reading what
// the loader made of it, the mixer (machine code on the emulated CPU) reading the samples.
#include <cstddef>
#include <cstdint>

#include "common/data_segment.h"
#include "fuzz/data_file.h"
#include "fuzz/reused_machine.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "sound/mixer.h"

namespace {

// The lowest and highest rate the loader takes, and one of the menu's; the input's length
// picks one, so the same bytes are tried at more than one rate as the fuzzer trims them.
constexpr uint16_t rates[] = {4096, 8000, 22527};
constexpr int ticks_to_play = 24;
constexpr int most_blocks = 200;  // at the slowest tempo 24 ticks take about 130 blocks

void play(size_t size) {
  music_initial_data();
  const uint16_t rate = rates[size % 3];
  try {
    if (!load_module("fuzz.mod", rate)) return;
  } catch (const pc::ProgramExit&) {
    return;  // the loader's own end (an unreadable file)
  }
  int ticks = 0;
  prepare_playback([&ticks] {
    sequencer_tick();
    ++ticks;
  });
  mix_samples = uint16_t(rate / 70);
  mix_out = pc::farmalloc(mix_samples);
  if (pc::FarPtr(mix_out).is_null()) return;  // the song took the whole heap
  for (int block = 0; block < most_blocks && ticks < ticks_to_play; ++block) mix_block();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The mixer's blocks run as the program runs them, translated.
  static fuzz::TranslationsKept machine(fuzz::data_folder_config(pc::CpuEngine::translator),
                                        mixer_load_code);
  fuzz::write_data_file("fuzz.mod", data, size);
  machine.run([size](pc::Machine&) { play(size); });
  return 0;
}

// The mixer's machine code run by the interpreter: the patch sites, the step tables, the sum and
// its output byte, the end of a sample, and where the ticks fall.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "tests/support/engine_state.h"

namespace {

// Sets up voices in the mixer's own variables, runs its machine code over a short block and
// compares the bytes it leaves in memory. The Mixer fixture loads the code, finds the step
// operands inside it, installs a native tick routine and silences all four voices; tests then
// start voices with play and run blocks with mix. Loading must come before the search, which looks
// for marker values that set_voice_step later overwrites. Voice positions and the tick countdown
// carry over from one block to the next.
constexpr uint16_t sample_seg = 0x2000;  // voice v's sample at sample_seg + v * 0x1000
// One 64K segment above voice 3's sample at 5000h, so output cannot overwrite a sample.
constexpr pc::FarPtr out_buffer{0, 0x6000};

uint16_t sample_seg_of(int v) {
  return uint16_t(sample_seg + v * 0x1000);
}

class Mixer : public ::testing::Test {
 protected:
  Mixer() {
    mixer_load_code();
    find_step_sites();
    // Reloading the countdown is the tick routine's job; on_tick runs after that, so a test can
    // override it.
    sequencer_entry = machine.cpu.add_native(
        [this] {
          ++ticks;
          tick_countdown = tick_samples;
          if (on_tick) on_tick();
        },
        pc::Cpu::StubReturn::far_return);
    // Longer than any block mixed here, so no tick falls unless a test lowers the countdown.
    tick_samples = 60000;
    tick_countdown = 60000;
    for (int v = 0; v < 4; ++v) silent(v);
  }

  // With step 0 the position stays at 0 and cannot reach the end at FFFFh. Instrument 255 stands
  // for none.
  void silent(int v) {
    voice_ptr[v] = pc::FarPtr{0, sample_seg_of(v)};
    voice_frac[v] = 0;
    voice_end[v] = 0xFFFF;
    voice_volume[v] = 0;
    voice_instrument[v] = 255;
    voice_active[v] = 0;
    set_voice_step(v, 0, 0);
  }
  // The end is the offset just past the last byte. The voice uses instrument v, whose ins_looped
  // and ins_loop_start the test must set itself if the sample can run out.
  void play(int v, const std::vector<int8_t>& sample, int16_t volume, uint16_t step_int,
            uint16_t step_frac = 0) {
    for (size_t i = 0; i < sample.size(); ++i)
      machine.memory.write8(pc::FarPtr{uint16_t(i), sample_seg_of(v)}, uint8_t(sample[i]));
    voice_ptr[v] = pc::FarPtr{0, sample_seg_of(v)};
    voice_end[v] = uint16_t(sample.size());
    voice_volume[v] = volume;
    voice_instrument[v] = uint16_t(v);
    voice_active[v] = 1;
    set_voice_step(v, step_int, step_frac);
  }
  std::vector<uint8_t> mix(uint16_t samples) {
    mix_out = out_buffer;
    mix_samples = samples;
    mix_block();
    std::vector<uint8_t> out(samples);
    for (uint16_t i = 0; i < samples; ++i) out[i] = machine.memory.read8(out_buffer + i);
    return out;
  }
  // Integer part first, then fraction, read from the operands in the code, so it shows what the
  // mixer will really add.
  std::pair<uint16_t, uint16_t> step(int v) const {
    return {pc::peekw({step_int_site[v], mixer_code_seg}),
            pc::peekw({step_frac_site[v], mixer_code_seg})};
  }

  pc::Machine machine;
  // Must stay after machine: it is built from it and is destroyed before it.
  pc::MachineBinding bound{machine};
  int ticks = 0;
  std::function<void()> on_tick;
};

TEST_F(Mixer, ScanFindsEachVoiceFractionThenIntegerOperand) {
  const pc::FarPtr code{mixer_code_off, mixer_code_seg};
  // The constructor's set_voice_step calls have patched the operands, so the code is loaded again
  // for the scan.
  mixer_load_code();  // the markers as built
  std::vector<uint16_t> fractions, integers;
  for (uint16_t i = 0; i < 546; ++i) {
    const uint16_t w = pc::peekw(code + i);
    if (w == 666) fractions.push_back(uint16_t(code.off + i));
    if (w == 1638) integers.push_back(uint16_t(code.off + i));
  }
  ASSERT_EQ(fractions.size(), 4u);
  ASSERT_EQ(integers.size(), 4u);
  find_step_sites();
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(step_frac_site[v], fractions[v]);
    EXPECT_EQ(step_int_site[v], integers[v]);
    EXPECT_EQ(step_int_site[v], step_frac_site[v] + 4);
  }
  EXPECT_LT(step_frac_site[0], step_frac_site[3]);
}

// An entry is the advance in sample bytes per output sample, with the fraction in 65536ths. Period
// 428 at 8000 Hz gives 1 + 2351/65536, about 1.036; at 21000 Hz it gives 25861/65536, about 0.395.
// Period 0 gives a zero step.
TEST_F(Mixer, StepTablesForTheRate) {
  step_int_table = pc::farmalloc(2048);
  step_frac_table = pc::farmalloc(2048);
  const struct {
    uint16_t rate, period, int_part, frac_part;
  } cases[] = {{8000, 856, 0, 33939},  {8000, 428, 1, 2351},   {8000, 113, 3, 60514},
               {21000, 428, 0, 25861}, {21000, 113, 1, 32415}, {21000, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    mix_rate = c.rate;
    build_step_tables();
    EXPECT_EQ(pc::peekw(step_int_table + uint16_t(c.period * 2)), c.int_part);
    EXPECT_EQ(pc::peekw(step_frac_table + uint16_t(c.period * 2)), c.frac_part);
  }
}

// At volume 64 a sample counts in full; the sum is divided by 4, rounding down, and 128 is added.
// A single 4 gives 129, a single -1 gives 127, and four at -128 give -512 / 4 + 128 = 0, so
// full-scale voices just fit a byte.
TEST_F(Mixer, SumOfTheVoicesBecomesAnUnsignedByte) {
  const struct {
    const char* what;
    int8_t sample;
    int voices;
    uint8_t out;
  } cases[] = {{"silence", 0, 0, 128},
               {"one voice at 1", 1, 1, 128},
               {"one voice at 4", 4, 1, 129},
               {"one voice at -1: rounds down", -1, 1, 127},
               {"four voices at -128", -128, 4, 0},
               {"four voices at 127", 127, 4, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears voices left on by the previous case.
    for (int v = 0; v < 4; ++v) silent(v);
    for (int v = 0; v < c.voices; ++v) play(v, {c.sample, c.sample}, 64, 0);
    EXPECT_EQ(mix(2), (std::vector<uint8_t>{c.out, c.out}));
  }
}

TEST_F(Mixer, UnloopedSampleEndsAndSilencesItsVoice) {
  play(1, {8, 16, 24, 32}, 64, 1);
  ins_looped[1] = 0;
  // 8 / 4 + 128 = 130, and so on up to 136; from the fifth sample on the voice adds nothing.
  EXPECT_EQ(mix(6), (std::vector<uint8_t>{130, 132, 134, 136, 128, 128}));
  EXPECT_EQ(voice_end[1], 0xFFFF);
  EXPECT_EQ(voice_active[1], 0);
  EXPECT_EQ(voice_volume[1], 0);
  EXPECT_EQ(pc::FarPtr(voice_ptr[1]), (pc::FarPtr{0, sample_seg_of(1)}));
  EXPECT_EQ(step(1), (std::pair<uint16_t, uint16_t>{0, 0}));
}

TEST_F(Mixer, LoopRestartsExactlyAtItsStart) {
  // Loop 2..6; at step 2.0 from position 5, byte 5 is mixed and the next is byte 2, not 3.
  play(2, {0, 4, 8, 12, 16, 20}, 64, 2);
  ins_looped[2] = 1;
  ins_loop_start[2] = 2;
  voice_ptr[2] = pc::FarPtr{5, sample_seg_of(2)};
  voice_frac[2] = 0x1234;
  // Positions 5, 2, 4, 2: 5 + 2 and 4 + 2 both reach the end at 6 and restart at 2. The overshoot
  // is dropped but the fraction is kept.
  EXPECT_EQ(mix(4), (std::vector<uint8_t>{133, 130, 132, 130}));
  EXPECT_EQ(voice_frac[2], 0x1234);
  EXPECT_EQ(voice_end[2], 6);
  EXPECT_EQ(voice_active[2], 1);
}

TEST_F(Mixer, FractionCarriesIntoThePosition) {
  play(0, {4, 8, 12, 16}, 64, 0, 0x8000);  // half a byte per sample
  // Positions 0, 0.5, 1, 1.5, 2 and 2.5 read each byte twice; the last advance reaches 3, short of
  // the end.
  EXPECT_EQ(mix(6), (std::vector<uint8_t>{129, 129, 130, 130, 131, 131}));
}

TEST_F(Mixer, VoiceWithoutInstrumentGoesSilentWithoutTheTables) {
  // One step below the silent voice's end of FFFFh, so the first sample takes it there, with
  // instrument 255 still set.
  voice_ptr[3] = pc::FarPtr{0xFFFE, sample_seg_of(3)};
  set_voice_step(3, 1, 0);
  mix(2);
  EXPECT_EQ(pc::FarPtr(voice_ptr[3]), (pc::FarPtr{0, sample_seg_of(3)}));
  EXPECT_EQ(step(3), (std::pair<uint16_t, uint16_t>{0, 0}));
  EXPECT_EQ(voice_end[3], 0xFFFF);
}

TEST_F(Mixer, TicksAreCountedAcrossCalls) {
  // Each tick turns voice 0 on or off, so the output shows on which sample it ran.
  play(0, {4}, 0, 0);
  // play put the end at 1, the sample's length; this moves it out of reach.
  voice_end[0] = 0xFFFF;
  on_tick = [] { voice_volume[0] = int16_t(voice_volume[0] == 0 ? 64 : 0); };
  // A countdown of 1 makes the tick fall before the very first sample.
  tick_countdown = 1;
  tick_samples = 420;
  std::vector<uint8_t> all;
  // Ticks 420 samples apart do not line up with calls of 300: the second falls 120 samples into
  // the second call, the third 240 into the last.
  for (int call = 0; call < 3; ++call) {
    const std::vector<uint8_t> block = mix(300);
    all.insert(all.end(), block.begin(), block.end());
  }
  EXPECT_EQ(ticks, 3);  // before samples 0, 420 and 840
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(all[i], (i < 420 || i >= 840) ? 129 : 128);
  }
}

TEST_F(Mixer, KeepsTheCallersRegistersAndSetsItsOwnDataSegment) {
  mix_out = out_buffer;
  mix_samples = 3;
  pc::Regs& r = machine.cpu.regs;
  r.ax = 0x1111, r.bx = 0x2222, r.cx = 0x3333, r.dx = 0x4444;
  r.si = 0x5555, r.di = 0x6666, r.bp = 0x7777;
  r.ds = 0x0123, r.es = 0x0456;
  const pc::Regs before = r;
  // Enters the code directly, with a DS that is not the program's. The correct output shows that
  // the mixer loads its own, and the comparison that it puts the caller's back.
  machine.cpu.call_far({mixer_code_off, mixer_code_seg});
  pc::Regs after = r;  // CS:IP aside, which the far call leaves where it returned
  after.cs = before.cs, after.ip = before.ip;
  EXPECT_EQ(test_support::register_differences(before, after), "");
  EXPECT_EQ(machine.memory.read8(out_buffer + 2), 128);
}

}  // namespace

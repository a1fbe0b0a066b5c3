// The sound card, the DMA controller and the interrupt controllers as the show drives them: the
// driver starts the sound (the DSP reset, its time constant, the double buffer, the first block
// at a retrace and the interrupt routine on IRQ 7, which starts each next block and mixes the
// other half), and the frames go by while the input puts in what else the driver's calls could do
// to the three: a new rate (in the middle of a block too), blocks of any length, other DSP
// commands, the DMA channel programmed anew, interrupt lines masked and unmasked, interrupts
// acknowledged, the sound stopped and started again, time passing. Every byte the DAC plays must
// begin no earlier than the one before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/data_segment.h"
#include "fuzz/byte_reader.h"
#include "fuzz/reused_machine.h"
#include "music/loader.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"
#include "sound/sb_driver.h"

namespace {

// A rate the module loader takes (4096 to 22527 Hz).
uint16_t rate(fuzz::ByteReader& in) {
  return uint16_t(4096 + in.word() % (22528 - 4096));
}

// The DAC's bytes in the order they sound: every run after the last, a period apart.
struct Listener : pc::HostSink {
  pc::Nanos next = 0;  // the earliest the next byte may sound
  bool hears_dac() const override { return true; }
  void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) override {
    if (bytes.empty()) return;
    if (first < next || period <= 0) std::abort();
    next = first + pc::Nanos(bytes.size() - 1) * period;
  }
};

// The mixer with four silent voices and a tick that only counts down again: what the interrupt
// routine mixes.
void silent_music(uint16_t rate) {
  music_initial_data();
  mix_rate = rate;
  tick_samples = uint16_t(rate / 50);
  tick_countdown = tick_samples;
  find_step_sites();
  sequencer_entry =
      pc::native_entry([] { tick_countdown = tick_samples; }, pc::EntryReturn::far_return);
}

// Frames pass until one is mixed, or a few have passed without (the interrupt may be masked).
void wait_frames(int most) {
  frame_ready = 0;
  const pc::Nanos give_up = pc::machine_time() + most * 15'000'000;
  while (!frame_ready && pc::machine_time() < give_up) pc::idle();
}

// A command byte of the DSP's write port: the speaker, or one this machine's programs never
// send. A new rate and a block are steps of their own, each as the driver sends it.
void dsp_command(fuzz::ByteReader& in) {
  const uint8_t command = in.byte();
  if (command == 0x40 || command == 0x14) return;
  if (dsp_wait_write()) pc::outp(sb_port + 0x0C, command);
}

// A new rate as the driver sets it, right after a reset with nothing playing, or in the middle of
// whatever plays.
void new_rate(fuzz::ByteReader& in) {
  if (in.byte() & 1) dsp_reset(sb_port);
  dsp_set_time_constant(rate(in));
}

void program_dma(fuzz::ByteReader& in) {
  pc::outp(0x0A, 0x05);  // mask channel 1
  pc::outp(0x0C, 0x00);  // the flip-flop to the low byte
  pc::outp(0x0B, in.byte());
  const uint16_t seg = in.word(), off = in.word();
  dma_set_address(seg, off);
  dma_set_count(uint16_t(in.word() | 1));
  pc::outp(0x0A, in.byte() & 0x07);
}

void step(fuzz::ByteReader& in) {
  switch (in.byte() % 12) {
    case 0:
      return wait_frames(1 + in.byte() % 3);
    case 1:
      return pc::delay(in.byte() % 8);
    case 2:
      return dsp_command(in);
    case 3:
      return new_rate(in);
    case 4:
      return dsp_play_block(uint16_t(in.word() | 1));
    case 5:
      return program_dma(in);
    case 6: {
      const uint8_t irq = in.byte();
      return pic_set_irq(irq % 16, irq & 0x80);
    }
    case 7: {  // an end of interrupt, or any other command word, to either controller
      const uint16_t port = in.byte() & 1 ? 0xA0 : 0x20;
      return pc::outp(port, in.byte());
    }
    case 8:
      return void(pc::inp(sb_port + 0x0E));
    case 9:
      return sound_stop();
    case 10:
      return sound_start();
    default:
      return dsp_reset(sb_port);
  }
}

pc::MachineConfig interpreted() {
  pc::MachineConfig config;
  config.engine = pc::CpuEngine::interpreter;  // the mixer's few calls are not worth translating
  return config;
}

}  // namespace

// Layout: the mix rate, then steps, each an operation and its arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener listener;
  static pc::Machine machine(interpreted());
  machine.set_host(&listener);
  listener.next = 0;
  fuzz::run_then_reset(machine, [&](pc::Machine&) {
    fuzz::ByteReader in{data, size};
    silent_music(rate(in));
    sound_start();
    for (int steps = 0; steps < 64 && in.more(); ++steps) step(in);
    wait_frames(2);
    if (sound_started()) sound_stop();
  });
  return 0;
}

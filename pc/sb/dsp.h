#pragma once
// The Sound Blaster DSP at 220h: reset handshake, write-status busy bit, time constant, speaker,
// 8-bit single-cycle DMA output that pulls one byte per sample period and raises its IRQ at the
// end of the block.
//
// Playback is pulled lazily: the DSP remembers when the block's next byte sounds and fetches the
// bytes that fell due whenever it is touched (its own ports, the DMA controller's ports, a frame,
// the block end event), as one run from the DMA controller, handed on with the time at which its
// first byte began to sound. One event per block, none per sample.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/clock.h"
#include "pc/dma.h"
#include "pc/pic.h"
#include "pc/ports.h"

namespace pc {

class Dsp : public PortDevice, public EventSource {
 public:
  static constexpr uint16_t base_port = 0x220, last_port = base_port + 0x0F;
  static constexpr int dma_channel = 1, irq = 7;
  // From the falling edge of reset until AAh can be read.
  static constexpr Nanos reset_delay = 100'000;
  // How long the write status reads busy after a command or data byte.
  static constexpr Nanos write_busy_time = 3'000;

  Dsp(Clock& clock, Dma& dma, Pic& pic) : clock_(clock), dma_(dma), pic_(pic) {}
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  Nanos next_event() const override;
  void on_event(Nanos at) override;

  // The bytes the DAC plays, a run at a time: the first starts sounding at `first`, each next
  // one a `period` later. Without an output the DMA controller still moves on, but nothing
  // fetches the bytes.
  using Output = std::function<void(Nanos first, Nanos period, std::span<const uint8_t> bytes)>;
  void set_output(Output output) { output_ = std::move(output); }
  // Plays every byte whose time has come by `now`.
  void catch_up(Nanos now);

  bool playing() const { return block_samples_ > 0; }
  uint8_t time_constant() const { return time_constant_; }
  bool speaker_on() const { return speaker_on_; }

 private:
  void write_byte(uint8_t value);
  void run_command();
  void start_block(uint32_t samples);
  Nanos sample_period() const { return Nanos(256 - time_constant_) * 1000; }

  Clock& clock_;
  Dma& dma_;
  Pic& pic_;
  Output output_;
  std::vector<uint8_t> run_;  // the bytes of the last run fetched

  // Reset handshake and the read-data latch.
  bool in_reset_ = false;
  Nanos data_ready_at_ = never;
  uint8_t read_data_ = 0xFF;
  // Command parser: the command byte and the argument bytes it still wants.
  Nanos busy_until_ = 0;
  uint8_t command_ = 0;
  int args_wanted_ = 0, args_got_ = 0;
  uint8_t args_[2] = {};

  uint8_t time_constant_ = 0;
  bool speaker_on_ = false;
  bool irq_pending_ = false;
  // The block in progress: its length, how many bytes were played so far and when the next one
  // sounds (one period after the last at the rate of that time, so a new rate goes on from there).
  Nanos next_sample_at_ = 0;
  uint32_t block_samples_ = 0, samples_played_ = 0;
};

}  // namespace pc

#include "pc/sb/dsp.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint16_t reset_port = 0x06, read_data_port = 0x0A, write_port = 0x0C,
                   read_status_port = 0x0E;
constexpr uint8_t ready_byte = 0xAA;
constexpr uint8_t status_bit = 0x80, idle_bits = 0x7F;
constexpr uint8_t dac_silence = 0x80;

enum Command : uint8_t {
  set_time_constant = 0x40,
  dma_8bit_single_cycle = 0x14,
  speaker_on_cmd = 0xD1,
  speaker_off_cmd = 0xD3,
};

int argument_bytes(uint8_t command) {
  switch (command) {
    case set_time_constant:
      return 1;
    case dma_8bit_single_cycle:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

void Dsp::catch_up(Nanos now) {
  const Nanos period = sample_period();
  const Nanos first = next_sample_at_;
  if (samples_played_ >= block_samples_ || first > now) return;
  const uint32_t due =
      uint32_t(std::min<Nanos>(block_samples_ - samples_played_, (now - first) / period + 1));
  samples_played_ += due;
  next_sample_at_ += Nanos(due) * period;
  // Bytes the controller does not deliver (masked, past its terminal count) leave the DAC where
  // it was; the block keeps its time.
  const bool heard = output_ && speaker_on_;
  if (heard) run_.resize(due);
  const uint32_t got = dma_.read_for_device(dma_channel, heard ? run_.data() : nullptr, due);
  if (heard && got > 0) output_(first, period, {run_.data(), got});
}

Nanos Dsp::next_event() const {
  if (!playing()) return never;
  return next_sample_at_ + Nanos(block_samples_ - samples_played_) * sample_period();
}

void Dsp::on_event(Nanos at) {
  catch_up(at);
  block_samples_ = samples_played_ = 0;
  // The line stays active until the interrupt is acknowledged: no new edge before that.
  if (!irq_pending_) pic_.raise(irq);
  irq_pending_ = true;
}

void Dsp::start_block(uint32_t samples) {
  next_sample_at_ = clock_.now();
  block_samples_ = samples;
  samples_played_ = 0;
  clock_.reschedule();
}

void Dsp::run_command() {
  switch (command_) {
    case set_time_constant:
      // The bytes played so far keep their times (out() caught up first); the next one sounds
      // when it was due, and those after it a new period apart, so the block's end moves.
      time_constant_ = args_[0];
      clock_.reschedule();
      break;
    case dma_8bit_single_cycle:
      start_block(uint32_t(args_[0] | (args_[1] << 8)) + 1);
      break;
    case speaker_on_cmd:
      speaker_on_ = true;
      break;
    case speaker_off_cmd:
      speaker_on_ = false;
      if (output_) output_(clock_.now(), sample_period(), {&dac_silence, 1});
      break;
    default:
      break;  // commands this machine's programs never send
  }
}

void Dsp::write_byte(uint8_t value) {
  const Nanos now = clock_.now();
  if (now < busy_until_ || in_reset_) return;  // a byte written while busy is lost
  busy_until_ = now + write_busy_time;
  if (args_wanted_ == 0) {
    command_ = value;
    args_wanted_ = argument_bytes(value);
    args_got_ = 0;
  } else {
    args_[args_got_++] = value;
  }
  if (args_got_ == args_wanted_) {
    args_wanted_ = 0;
    run_command();
  }
}

uint8_t Dsp::in(uint16_t port) {
  const Nanos now = clock_.now();
  catch_up(now);
  switch (port - base_port) {
    case read_data_port:
      if (now < data_ready_at_) return 0xFF;
      data_ready_at_ = never;
      return read_data_;
    case write_port:
      return (now < busy_until_ || in_reset_) ? 0xFF : idle_bits;
    case read_status_port:
      irq_pending_ = false;
      return uint8_t(idle_bits | (now >= data_ready_at_ ? status_bit : 0));
    default:
      return 0xFF;
  }
}

void Dsp::out(uint16_t port, uint8_t value) {
  const Nanos now = clock_.now();
  catch_up(now);
  switch (port - base_port) {
    case reset_port:
      if (value & 1) {
        // Reset stops everything the DSP was doing.
        in_reset_ = true;
        block_samples_ = samples_played_ = 0;
        args_wanted_ = 0;
        speaker_on_ = false;
        irq_pending_ = false;
        data_ready_at_ = never;
        clock_.reschedule();
      } else if (in_reset_) {
        in_reset_ = false;
        read_data_ = ready_byte;
        data_ready_at_ = now + reset_delay;
        busy_until_ = data_ready_at_;
      }
      return;
    case write_port:
      write_byte(value);
      return;
    default:
      return;
  }
}

}  // namespace pc

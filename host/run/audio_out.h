#pragma once
// What the Sound Blaster's DAC plays, as audio for the host: a WAV file of 48000 Hz 16-bit mono
// and, where someone listens, a sound device (host/run/live_view.h) at its own rate.
//
// The DAC holds each byte until the next one (also in the gaps between blocks, as a card
// leaves them), so the stream is resampled by zero-order hold: an output sample at time t takes
// the last byte that began to sound at or before t; before the first byte there is silence.
// Output sample k of a rate r falls at exactly k / r seconds of virtual time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/files/wav_writer.h"
#include "host/run/live_view.h"
#include "pc/clock.h"

namespace host {

class DacResampler {
 public:
  // Output starts with the first sample that falls at or after `from`.
  explicit DacResampler(uint32_t rate_hz, pc::Nanos from = 0);
  // A run of bytes sounding from `first` on, one every `period` (above 0); runs come in the
  // order they sound.
  void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes);
  // Appends every output sample that falls at or before `now`.
  void render_until(pc::Nanos now, std::vector<int16_t>& out);
  uint32_t rate_hz() const { return rate_hz_; }

 private:
  struct Run {
    pc::Nanos first, period;
    size_t begin, count;  // in bytes_
  };
  // Takes the bytes that began to sound by scaled time `t` (ns times the rate): level_ is the
  // last of them.
  void hold_at(pc::Nanos t);
  uint32_t rate_hz_;
  uint64_t next_output_ = 0;
  int16_t level_ = 0;
  std::vector<Run> runs_;
  std::vector<uint8_t> bytes_;
  // The first byte not yet taken: byte next_byte_ of runs_[sounding_].
  size_t sounding_ = 0, next_byte_ = 0;
};

class AudioOut {
 public:
  static constexpr uint32_t wav_rate_hz = 48000;

  // An empty `wav_path` writes no file; without a device the output goes to the file alone.
  // A device that waits for the card's rate gets its sound from the card's first byte on.
  // Throws OutputError when the file cannot be created.
  AudioOut(const std::string& wav_path, std::unique_ptr<AudioSink> device);
  // Closes the device; a WAV file not finished is dropped (nothing appears under its name).
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes);
  // Everything up to virtual time `now` goes out.
  void flush(pc::Nanos now);
  // Audio queued on the device and not yet played; 0 without a device.
  double queued_seconds() const;
  // A device is open and being fed.
  bool has_device() const { return device_resampler_ != nullptr; }
  // The device stops playing what it has queued, or goes on.
  void pause(bool paused) {
    if (device_) device_->pause(paused);
  }
  // Flushes up to the last byte played, closes the device and finishes the WAV file (throws
  // OutputError when it cannot be written whole); idempotent.
  void finish();
  // A WAV file is being written and has not failed.
  bool wav_open() const { return wav_ && wav_->is_open(); }

 private:
  void close_device();

  std::unique_ptr<WavWriter> wav_;
  std::unique_ptr<DacResampler> wav_resampler_, device_resampler_;
  std::unique_ptr<AudioSink> device_;
  pc::Nanos last_at_ = 0;
  std::vector<int16_t> buffer_;
};

}  // namespace host

#pragma once
// The SDL audio device, the one place the program opens one: 16-bit signed mono samples, fed by
// queueing them; SDL converts to whatever the device plays.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/run/live_view.h"

namespace host {

class AudioDevice : public AudioSink {
 public:
  // The default device at `rate_hz`; with `any_rate` the device may choose its own rate instead
  // (see rate_hz()). Plays at once. Throws std::runtime_error when SDL has no sound.
  AudioDevice(int rate_hz, bool any_rate);
  ~AudioDevice() override;  // stops at once
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  int rate_hz() const override { return rate_hz_; }
  void queue(const std::vector<int16_t>& samples) override;
  double queued_seconds() const override;
  void pause(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
  // Drops what is queued and not yet played.
  void clear() { SDL_ClearQueuedAudio(device_); }
  // Waits until what is queued has played.
  void drain() const;

 private:
  SDL_AudioDeviceID device_ = 0;
  int rate_hz_ = 0;
};

}  // namespace host

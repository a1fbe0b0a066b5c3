#pragma once
// The SDL audio device of the SDL module (sdl_module.h), the one place the program opens one.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/sdl/sdl_module.h"

namespace host {

class SdlAudioDevice : public AudioDevice {
 public:
  // The default device at `rate_hz`; with `any_rate` the device may choose its own rate instead
  // (see rate_hz()). Plays at once. Throws std::runtime_error when SDL has no sound.
  SdlAudioDevice(int rate_hz, bool any_rate);
  ~SdlAudioDevice() override;  // stops at once
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int rate_hz() const override { return rate_hz_; }
  void queue(const std::vector<int16_t>& samples) override;
  double queued_seconds() const override;
  void pause(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
  void clear() override { SDL_ClearQueuedAudio(device_); }
  void drain() const override;

 private:
  SDL_AudioDeviceID device_ = 0;
  int rate_hz_ = 0;
};

}  // namespace host

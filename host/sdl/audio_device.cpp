#include "host/sdl/audio_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace host {

namespace {

// While SDL looks for a sound device, the sound libraries it tries (ALSA, PulseAudio and the
// like) write their own complaints to standard error, several lines of them on a machine
// without one; the program says in one line of its own what came of it.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

SdlAudioDevice::SdlAudioDevice(int rate_hz, bool any_rate) {
  // The process's signals stay the front-end's: SDL would take SIGINT and SIGTERM for itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw std::runtime_error(std::string("no sound: ") + SDL_GetError());
  SDL_AudioSpec want{}, have{};
  want.freq = rate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                any_rate ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0);
  if (device_ == 0) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("no sound: " + why);
  }
  rate_hz_ = any_rate ? have.freq : rate_hz;
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::queue(const std::vector<int16_t>& samples) {
  SDL_QueueAudio(device_, samples.data(), uint32_t(samples.size() * sizeof(int16_t)));
}

double SdlAudioDevice::queued_seconds() const {
  return double(SDL_GetQueuedAudioSize(device_)) / sizeof(int16_t) / double(rate_hz_);
}

void SdlAudioDevice::drain() const {
  while (SDL_GetQueuedAudioSize(device_) > 0) SDL_Delay(10);
}

}  // namespace host

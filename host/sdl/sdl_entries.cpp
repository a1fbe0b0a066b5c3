// The SDL module's entry: the window and the sound device as the program opens them
// (sdl_module.h).
#include "host/sdl/audio_device.h"
#include "host/sdl/window.h"

namespace host {

namespace {

WindowDevice* open_window_here(int scale, bool fullscreen, bool verbose, void (*display_lost)()) {
  return new Window(scale, fullscreen, verbose, display_lost);
}

AudioDevice* open_audio_device_here(int rate_hz, bool any_rate) {
  return new SdlAudioDevice(rate_hz, any_rate);
}

constexpr SdlEntries entries{open_window_here, open_audio_device_here};

}  // namespace

}  // namespace host

extern "C" [[gnu::visibility("default")]] const host::SdlEntries* tumka_sdl_entries() {
  return &host::entries;
}

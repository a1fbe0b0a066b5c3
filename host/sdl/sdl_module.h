#pragma once
// The window and the sound device come from a module that holds everything of SDL
// (`tumka-sdl.so`, built beside the program). SDL and the fifty-odd libraries it brings load
// only when a window or a sound device is opened, so a headless run and `tumka mod` writing a
// file never load them: linked into the program they took 14-17 ms of every start. This header
// is the whole interface between the program and the module.
#include <memory>

#include "host/frames/frame_view.h"
#include "host/run/live_view.h"

namespace host {

// The SDL2 window: shows the machine's screen 4:3 from the start, turns key presses into PC
// keys and keeps its own controls (full screen, screenshot, pause, quit) from the show.
class WindowDevice {
 public:
  virtual ~WindowDevice() = default;
  // Shows the frame: one upload and one draw, none at all when it equals the frame shown.
  virtual void present(const pc::FrameImage& frame) = 0;
  // Handles pending events (redrawing when the window needs it) and the window's controls.
  // Throws WindowClosed on Ctrl+Q or when the user closed the window.
  virtual ViewInput poll() = 0;
  // The picture as the window shows it, 4:3 at its size on the screen, at least 640 x 480.
  virtual RgbImage picture() const = 0;
  virtual void set_paused(bool paused) = 0;
};

// The sound device: 16-bit signed mono samples, fed by queueing them; SDL converts to whatever
// the device plays.
class AudioDevice : public AudioSink {
 public:
  // Drops what is queued and not yet played.
  virtual void clear() = 0;
  // Waits until what is queued has played.
  virtual void drain() const = 0;
};

// Opens the window at once, at `scale` or the largest scale below it that the screen holds
// (said on standard error when `verbose`). Throws NoDisplay when it cannot, the module too. If
// the X display goes away while it is open, `display_lost` runs (it finishes the outputs and
// gives the terminal back), then the process ends with the no-display status and one line.
std::unique_ptr<WindowDevice> open_window(int scale, bool fullscreen, bool verbose,
                                          void (*display_lost)());
// The default sound device at `rate_hz`; with `any_rate` it may choose its own rate instead
// (see rate_hz()). Plays at once. Throws std::runtime_error ("no sound: ...") when SDL has no
// sound, or the module cannot be loaded.
std::unique_ptr<AudioDevice> open_audio_device(int rate_hz, bool any_rate);

// What the module gives, by the name the program looks it up by.
struct SdlEntries {
  WindowDevice* (*open_window)(int scale, bool fullscreen, bool verbose, void (*display_lost)());
  AudioDevice* (*open_audio_device)(int rate_hz, bool any_rate);
};
using SdlModuleEntry = const SdlEntries* (*)();
inline constexpr const char* sdl_module_entry = "tumka_sdl_entries";

}  // namespace host

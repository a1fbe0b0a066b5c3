#pragma once
// The window's view of a show run: the SDL window shows the frames and takes the keys, the
// terminal the show was started from types keys too, the SDL audio device plays the sound and
// the thread sleeps for the pacing. F12 writes the picture into the current folder.
#include <memory>

#include "host/run/live_view.h"
#include "host/sdl/sdl_module.h"
#include "host/terminal/terminal.h"

namespace host {

class WindowView : public LiveView {
 public:
  // Opens the window (throws NoDisplay when it cannot; `verbose`: says when the scale had to be
  // lowered to fit the screen) and puts the terminal in raw mode. If the display goes away while
  // it is open, the running show's outputs are finished first.
  WindowView(int scale, bool fullscreen, bool verbose);

  void present(const pc::FrameInfo& info, const pc::FrameImage& frame) override;
  ViewInput poll() override { return window_->poll(); }
  std::vector<Key> keys_now() override { return terminal_.read_keys(); }
  void save_picture() override;
  void set_paused(bool paused) override { window_->set_paused(paused); }
  std::unique_ptr<AudioSink> open_audio() override;
  void wait(std::chrono::nanoseconds time) override;

 private:
  RawTerminal terminal_;
  std::unique_ptr<WindowDevice> window_;
};

}  // namespace host

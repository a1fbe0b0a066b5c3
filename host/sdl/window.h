#pragma once
// The SDL2 window of the SDL module (sdl_module.h): the machine's screen 4:3 from the start.
#include <SDL.h>

#include <optional>

#include "host/base/keys.h"
#include "host/run/outcome.h"
#include "host/sdl/sdl_module.h"

namespace host {

class Window : public WindowDevice {
 public:
  // Opens the window at once, at `scale` or the largest scale below it that the screen holds
  // (said on standard error when `verbose`). Throws NoDisplay when it cannot. Ctrl+Q and
  // closing it throw WindowClosed; Pause or Ctrl+P ask to pause or resume, F12 for a screenshot.
  // `display_lost` runs before the process ends when the X display goes away.
  Window(int scale, bool fullscreen, bool verbose, void (*display_lost)());
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void present(const pc::FrameImage& frame) override;
  ViewInput poll() override;
  RgbImage picture() const override;
  void set_paused(bool paused) override;

 private:
  void open(int scale, bool fullscreen);
  void set_fullscreen(bool full);
  void close_window();
  void close();
  void draw();
  SDL_Rect picture_rect() const;
  void toggle_fullscreen();
  void handle_key(const SDL_KeyboardEvent& key, ViewInput& input);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the frame enlarged by whole pixels, drawn to the 4:3 rect
  int texture_w_ = 0, texture_h_ = 0;
  pc::FrameImage shown_;
  bool have_frame_ = false;
  bool needs_draw_ = true;
  // Full screen as a window of the screen's size where no window manager would make one.
  bool window_manager_ = true;
  bool full_ = false;
  SDL_Rect windowed_{};  // where the window was before it went full screen
};

// The PC key for an SDL key press, if it is one the show could see.
std::optional<Key> key_for_sdl(const SDL_Keysym& keysym);

}  // namespace host

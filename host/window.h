#pragma once
// The SDL2 window: shows frames 4:3 with integer-then-linear scaling and turns key presses into
// PC keys. Opens on first use.
#include <SDL.h>

#include <optional>
#include <vector>

#include "host/keys.h"
#include "pc/vga/vga.h"

namespace host {

struct WindowClosed {};

class Window {
 public:
  Window(int scale, bool fullscreen) : scale_(scale), fullscreen_(fullscreen) {}
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool is_open() const { return window_ != nullptr; }
  // Opens the window if needed and shows the frame. Throws std::runtime_error when SDL cannot.
  void present(const pc::FrameImage& frame);
  // Handles pending events; returns the keys typed. Throws WindowClosed when the user closed it.
  std::vector<Key> poll_keys();

 private:
  void open();
  int scale_;
  bool fullscreen_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;   // 320 x 400, as the VGA makes it
  SDL_Texture* scaled_texture_ = nullptr;  // integer upscale, then linear to the window
};

// The PC key for an SDL key press, if it is one the show could see.
std::optional<Key> key_for_sdl(const SDL_Keysym& keysym);

}  // namespace host

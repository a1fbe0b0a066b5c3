/*
 * Shows frames in an SDL window and turns its key events into PC keys. The window, renderer and
 * textures are made when the first frame is presented, and until then polling finds no keys. Each
 * frame is enlarged in two steps, first by whole pixels into an off-screen texture, then smoothly
 * to the window's size, which keeps pixels even without hard scaling artefacts. Closing the window
 * surfaces as an exception from polling.
 */
#include "host/window.h"

#include <stdexcept>
#include <string>

namespace host {

namespace {
constexpr int frame_w = pc::FrameImage::width, frame_h = pc::FrameImage::height;
// The intermediate picture: 320x400 made 1280x1200 by whole pixels, then smoothly to 4:3.
constexpr int upscale_x = 4, upscale_y = 3;
}  // namespace

Window::~Window() {
  // Textures go before their renderer, because destroying a renderer frees the textures made with
  // it.
  if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void Window::open() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow("TUMKA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale_,
                             240 * scale_, flags);
  if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
  SDL_RenderSetLogicalSize(renderer_, 640, 480);  // keeps 4:3, letterboxed
  // SDL reads this hint when a texture is created, so it is set before each one: the frame is
  // enlarged with hard edges, the intermediate picture with smoothing. Swapping the order would
  // blur the first step.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     frame_w, frame_h);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_TARGET,
                                      frame_w * upscale_x, frame_h * upscale_y);
  if (!frame_texture_ || !scaled_texture_)
    throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
}

void Window::present(const pc::FrameImage& frame) {
  if (!window_) open();
  // The last argument is the length of a row in bytes, three for each pixel: 960 for 320 pixels.
  SDL_UpdateTexture(frame_texture_, nullptr, frame.rgb.data(), frame_w * 3);
  SDL_SetRenderTarget(renderer_, scaled_texture_);
  SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
  // A null target sends drawing back to the window.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Clearing paints the bars that the 4:3 picture leaves uncovered.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, scaled_texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

std::vector<Key> Window::poll_keys() {
  std::vector<Key> keys;
  if (!window_) return keys;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Keys gathered earlier in this call are dropped with the exception.
    if (e.type == SDL_QUIT) throw WindowClosed{};
    if (e.type == SDL_KEYDOWN)
      if (const auto k = key_for_sdl(e.key.keysym)) keys.push_back(*k);
  }
  return keys;
}

std::optional<Key> key_for_sdl(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  const bool shift = keysym.mod & KMOD_SHIFT;
  switch (sym) {
    case SDLK_ESCAPE:
      return key_for_char(0x1B);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key_for_char('\r');
    case SDLK_BACKSPACE:
      return key_for_char('\b');
    case SDLK_TAB:
      return key_for_char('\t');
    case SDLK_UP:
      // Keys without a character carry 0 and their scan code.
      return Key{0, 0x48};
    case SDLK_DOWN:
      return Key{0, 0x50};
    case SDLK_LEFT:
      return Key{0, 0x4B};
    case SDLK_RIGHT:
      return Key{0, 0x4D};
    default:
      break;
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    // Shift and Caps Lock cancel each other, so letters are upper case when exactly one is on.
    // Shift+C then gives 'A' + 2, which is 'C'.
    const bool upper = shift != bool(keysym.mod & KMOD_CAPS);
    return key_for_char(char((upper ? 'A' : 'a') + (sym - SDLK_a)));
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return key_for_char(char('1' + (sym - SDLK_KP_1)));
  // SDL numbers keypad 0 after keypad 9, so it falls outside the range above.
  if (sym == SDLK_KP_0) return key_for_char('0');
  // A keycode names the key without its modifiers, so Shift with a digit or punctuation key gives
  // no key here.
  if (sym >= 0x20 && sym < 0x7F && !shift) return key_for_char(char(sym));
  return std::nullopt;
}

}  // namespace host

#include "host/sdl/window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <iostream>
#include <string>

#include "host/sdl/display_loss.h"

namespace host {

namespace {

// Mesa's software rasterisers, as their GL_RENDERER strings name them.
bool renders_with_software_gl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned gl_renderer = 0x1F01;
  const char* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, soft)) return true;
  return false;
}

bool same_frame(const pc::FrameImage& a, const pc::FrameImage& b) {
  return a.width == b.width && a.palette == b.palette && a.pixels == b.pixels;
}

// When no display answers, SDL goes on with a driver that shows nothing (offscreen, dummy):
// the show would run unseen. Only a user who asked for one by SDL_VIDEODRIVER gets it.
void refuse_invisible_video_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (!invisible || (asked && std::strcmp(asked, driver) == 0)) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const char* display = SDL_getenv("DISPLAY");
  throw NoDisplay(
      std::string("no display to open a window on (DISPLAY ") +
      (display ? std::string("is ") + display + ", which does not answer" : "is not set") + ")");
}

// A window manager on X names its check window on the root window; without one, nothing makes
// a window full screen but the program itself. Other video drivers have one of their own.
bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &items, &after, &data);
  if (data) XFree(data);
  return got == Success && items == 1;
}

// The largest scale up to `wanted` whose window the screen holds, its title bar too.
int scale_that_fits(int wanted) {
  constexpr int title_bar = 40;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  int scale = wanted;
  while (scale > 1 && (320 * scale > usable.w || 240 * scale + title_bar > usable.h)) --scale;
  return scale;
}

}  // namespace

Window::Window(int wanted_scale, bool fullscreen, bool verbose, void (*display_lost)()) {
  // The process's signals stay the front-end's: SDL would turn SIGINT into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The software renderer puts its picture on the screen itself, not through a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw NoDisplay(std::string("no display to open a window on (") + SDL_GetError() + ")");
  refuse_invisible_video_driver();
  const int scale = scale_that_fits(wanted_scale);
  if (verbose && scale != wanted_scale) {
    SDL_Rect screen{};
    SDL_GetDisplayBounds(0, &screen);
    std::cerr << "tumka: --scale " << wanted_scale << " is larger than the screen (" << screen.w
              << "x" << screen.h << "); the window opens at --scale " << scale << "\n";
  }
  open(scale, fullscreen);
  if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && renders_with_software_gl(renderer_)) {
    // A GL that is itself software costs several times SDL's own renderer for a 2D copy.
    close_window();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    open(scale, fullscreen);
  }
  if (!renderer_) {
    const std::string why = SDL_GetError();
    close();
    throw NoDisplay("cannot open a window (" + why + ")");
  }
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
    end_process_when_x11_display_lost(display_lost);
}

Window::~Window() {
  close();
}

void Window::open(int scale, bool fullscreen) {
  window_ = SDL_CreateWindow("TUMKA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                             240 * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) return;
  window_manager_ = has_window_manager(window_);
  full_ = false;
  if (fullscreen) set_fullscreen(true);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
}

// With a window manager it is asked to make the window full screen; without one the window
// takes the screen's place and size itself (asked, SDL would leave it where it was).
void Window::set_fullscreen(bool full) {
  full_ = full;
  needs_draw_ = true;
  if (window_manager_) {
    SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  if (full) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect screen{};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
}

void Window::close_window() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void Window::close() {
  close_window();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The largest 4:3 rectangle in the window, centred; the rest is black.
SDL_Rect Window::picture_rect() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Rect r{0, 0, w, h};
  if (w * 3 > h * 4)
    r.w = h * 4 / 3;
  else
    r.h = w * 3 / 4;
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

void Window::present(const pc::FrameImage& frame) {
  if (have_frame_ && !needs_draw_ && same_frame(frame, shown_)) return;
  shown_.width = frame.width;
  shown_.pixels = frame.pixels;
  shown_.palette = frame.palette;
  have_frame_ = true;
  draw();
}

// The frame goes up once, enlarged by whole pixels as far as it fits, and the renderer's one
// scaling pass takes it to the rectangle: a plain copy when the sizes match, linear otherwise.
void Window::draw() {
  const SDL_Rect rect = picture_rect();
  const Upscale up = whole_pixel_upscale(shown_, rect.w, rect.h);
  const int tw = shown_.width * up.x, th = pc::FrameImage::height * up.y;
  if (!texture_ || tw != texture_w_ || th != texture_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
    texture_w_ = tw;
    texture_h_ = th;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (!texture_ || SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  expand_argb(shown_, up, static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture_);
  const bool exact = tw == rect.w && th == rect.h;
  SDL_SetTextureScaleMode(texture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
  SDL_RenderPresent(renderer_);
  needs_draw_ = false;
}

RgbImage Window::picture() const {
  const SDL_Rect rect = picture_rect();
  return kept_picture(shown_, rect.w, rect.h);
}

void Window::set_paused(bool paused) {
  SDL_SetWindowTitle(window_, paused ? "TUMKA (paused: Pause or Ctrl+P goes on)" : "TUMKA");
}

void Window::toggle_fullscreen() {
  set_fullscreen(!full_);
}

void Window::handle_key(const SDL_KeyboardEvent& key, ViewInput& input) {
  const SDL_Keycode sym = key.keysym.sym;
  const bool ctrl = key.keysym.mod & KMOD_CTRL, alt = key.keysym.mod & KMOD_ALT;
  if (ctrl && sym == SDLK_q) throw WindowClosed{};
  if ((alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) || sym == SDLK_F11) {
    if (!key.repeat) toggle_fullscreen();
    return;
  }
  if (sym == SDLK_F12) {
    input.screenshot |= !key.repeat;
    return;
  }
  if (sym == SDLK_PAUSE || (ctrl && sym == SDLK_p)) {
    input.pause |= !key.repeat;
    return;
  }
  if (const auto k = key_for_sdl(key.keysym)) input.keys.push_back(*k);
}

ViewInput Window::poll() {
  ViewInput input;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) throw WindowClosed{};
    if (e.type == SDL_KEYDOWN) handle_key(e.key, input);
    if (e.type == SDL_WINDOWEVENT) needs_draw_ = true;
  }
  if (needs_draw_ && have_frame_) draw();
  return input;
}

std::optional<Key> key_for_sdl(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  const bool shift = keysym.mod & KMOD_SHIFT;
  switch (sym) {
    case SDLK_ESCAPE:
      return key_for_char(esc);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key_for_char('\r');
    case SDLK_BACKSPACE:
      return key_for_char('\b');
    case SDLK_TAB:
      return key_for_char('\t');
    case SDLK_UP:
      return extended_key::up;
    case SDLK_DOWN:
      return extended_key::down;
    case SDLK_LEFT:
      return extended_key::left;
    case SDLK_RIGHT:
      return extended_key::right;
    default:
      break;
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    const bool upper = shift != bool(keysym.mod & KMOD_CAPS);
    return key_for_char(char((upper ? 'A' : 'a') + (sym - SDLK_a)));
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return key_for_char(char('1' + (sym - SDLK_KP_1)));
  if (sym == SDLK_KP_0) return key_for_char('0');
  if (sym >= ' ' && sym <= '~' && !shift) return key_for_char(char(sym));
  return std::nullopt;
}

}  // namespace host

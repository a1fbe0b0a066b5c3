#include "host/sdl/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

#include "host/base/exit_status.h"

namespace host {

namespace {

void (*cleanup)() = nullptr;

// Xlib ends the process when this returns, so it never does.
int on_display_lost(Display*) {
  if (cleanup) cleanup();
  constexpr const char message[] = "tumka: the display went away; stopping\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, std::strlen(message));
  _exit(exit_status::no_display);
}

}  // namespace

void end_process_when_x11_display_lost(void (*display_lost)()) {
  cleanup = display_lost;
  XSetIOErrorHandler(on_display_lost);
}

}  // namespace host

/*
 * Asks a window to close itself by sending it a WM_DELETE_WINDOW message over a separate
 * connection; closing that connection flushes the request, and true does not mean the window has
 * gone.
 */
#include "tests/host/wm_close.h"

#include <X11/Xlib.h>

namespace test_support {

bool close_like_a_window_manager(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XCloseDisplay(d);
  return true;
}

}  // namespace test_support

#pragma once
// What a window manager sends when the user closes a window (kept apart: Xlib's macros clash
// with GoogleTest's names).
#include <string>

namespace test_support {

// WM_DELETE_WINDOW to `window` on `display`; false when the display cannot be opened.
bool close_like_a_window_manager(const std::string& display, unsigned long window);

}  // namespace test_support

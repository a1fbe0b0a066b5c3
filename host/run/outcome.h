#pragma once
// How a command ends: the ways a show run stops early, and the one map from whatever ended a
// command to its exit status (host/base/exit_status.h) and the line on standard error that says
// why. Every command ends through it, so one exception means one status everywhere.
#include <stdexcept>

namespace host {

// The user closed the view (Ctrl+Q, or the window's close): the run ends with status 0.
struct WindowClosed {};
// There is no display to open the window on (status 8).
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Frames seen so far reached --max-frames: the run stops there with status 0.
struct FrameLimitReached {};
// Headless, the show waits for a song position its module never plays, and no key is to come
// that could cut the scene short: the run stops with status 5 (the warning has been given).
struct SongNeverReachesCue {};
// A wait_frame that has lasted this long in machine time waits for a frame signal that will not
// come (the sound interrupt has stopped): the run stops with status 4 instead of hanging.
inline constexpr int frame_signal_timeout_s = 5;
struct FrameSignalLost {};

// Inside a catch block: the exit status for the exception being handled, after one line on
// standard error saying why where the status needs one (a stop by a signal, the show's own
// exit, the window closed and a warned-of wait need none).
int exit_status_of_current_exception();

}  // namespace host

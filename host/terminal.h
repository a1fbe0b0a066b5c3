#pragma once
// The controlling terminal in raw mode, for the menu's keys: no echo, no line buffering. The
// previous settings come back when this object goes, and on SIGINT, SIGTERM and SIGHUP too.
#include <optional>

namespace host {

class RawTerminal {
 public:
  // Raw mode only when standard input is a terminal; otherwise this does nothing.
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool active() const { return active_; }
  // One byte typed, waiting at most timeout_ms; nothing when none came.
  std::optional<unsigned char> read_byte(int timeout_ms);

 private:
  bool active_ = false;
};

// Puts back the settings a RawTerminal changed, at once; for paths that end the process without
// unwinding. Does nothing when none are changed.
void restore_terminal();

}  // namespace host

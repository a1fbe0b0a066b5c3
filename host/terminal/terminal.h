#pragma once
// The controlling terminal in raw mode, for keys: no echo, no line buffering; Ctrl-C and Ctrl-Z
// still act. The previous settings come back when this object goes, on SIGHUP, and while the
// program is stopped by Ctrl-Z; raw mode comes back when it is continued in the foreground.
// Ctrl-C and SIGTERM are StopSignals' (host/stop_signals.h): a command with a RawTerminal
// keeps a StopSignals too.
#include <vector>

#include "host/base/keys.h"
#include "host/terminal/terminal_keys.h"

namespace host {

class RawTerminal {
 public:
  // Raw mode only when standard input is a terminal; otherwise this does nothing.
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool active() const { return active_; }
  // The keys typed since the last call, without waiting (see TerminalKeyDecoder).
  std::vector<Key> read_keys();

 private:
  bool active_ = false;
  TerminalKeyDecoder decoder_;
};

// A RawTerminal has the terminal in raw mode now (a line feed alone no longer starts a line).
bool terminal_is_raw();

// Puts back the settings a RawTerminal changed, at once: for paths that end the process without
// unwinding, signal handlers included. Does nothing when none are changed.
void restore_terminal();

}  // namespace host

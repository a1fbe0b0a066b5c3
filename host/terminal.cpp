/*
 * Puts standard input in raw mode and hands out single bytes from it. The saved settings return
 * through the destructor, restore_terminal() or a fatal signal, and settings_saved tells these
 * paths whether there is anything to put back.
 */
#include "host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace host {

namespace {

termios saved_settings;
bool settings_saved = false;

void restore_settings() {
  if (settings_saved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
}

void on_fatal_signal(int signal_number) {
  restore_settings();
  // With the default action back, the signal raised again ends the process, so its parent sees the
  // real cause.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void restore_terminal() {
  restore_settings();
}

RawTerminal::RawTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
  settings_saved = true;
  termios raw = saved_settings;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  // Without ICRNL, Enter arrives as 13 instead of 10.
  raw.c_iflag &= tcflag_t(~(ICRNL | IXON));
  // Zero for both makes read() return at once; the waiting is done by poll() in read_byte().
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, on_fatal_signal);
  active_ = true;
}

RawTerminal::~RawTerminal() {
  if (!active_) return;
  restore_settings();
  settings_saved = false;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
}

std::optional<unsigned char> RawTerminal::read_byte(int timeout_ms) {
  if (!active_) return std::nullopt;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
  unsigned char c = 0;
  if (::read(STDIN_FILENO, &c, 1) != 1) return std::nullopt;
  return c;
}

}  // namespace host

#include "host/terminal/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "host/files/output_file.h"

namespace host {

namespace {

termios saved_settings, raw_settings;
volatile sig_atomic_t raw_mode_on = 0;

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

bool in_foreground() {
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

void on_hangup(int signal_number) {
  restore_terminal();
  remove_unfinished_outputs();
  install(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back as it was, then the program stops here.
void on_stop(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  install(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  // Continued; or not stopped at all, as in a process group no shell waits for.
  install(signal_number, on_stop);
  if (raw_mode_on && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
  errno = saved_errno;
}

// Continued (after Ctrl-Z and fg, or any stop): raw mode again, unless in the background, where
// touching the terminal would stop the program once more.
void on_continue(int) {
  const int saved_errno = errno;
  if (raw_mode_on && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
  errno = saved_errno;
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool terminal_is_raw() {
  return raw_mode_on != 0;
}

void restore_terminal() {
  if (raw_mode_on) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
}

RawTerminal::RawTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
  raw_settings = saved_settings;
  raw_settings.c_lflag &= tcflag_t(~(ICANON | ECHO));
  raw_settings.c_iflag &= tcflag_t(~(ICRNL | IXON));
  raw_settings.c_cc[VMIN] = 0;
  raw_settings.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw_settings) != 0) return;
  raw_mode_on = 1;
  install(SIGHUP, on_hangup);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  active_ = true;
}

RawTerminal::~RawTerminal() {
  if (!active_) return;
  for (const int s : {SIGHUP, SIGTSTP, SIGCONT}) install(s, SIG_DFL);
  restore_terminal();
  raw_mode_on = 0;
}

std::vector<Key> RawTerminal::read_keys() {
  if (!active_) return {};
  pollfd p{STDIN_FILENO, POLLIN, 0};
  unsigned char bytes[64];
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) break;
    const int64_t at = now_ms();
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], at);
  }
  return decoder_.take(now_ms());
}

}  // namespace host

#pragma once
// build/tumka on a pseudo-terminal, as a user at a terminal runs it: the test types bytes,
// reads what appears on the screen, looks at the terminal's modes, and sends signals.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_command.h"

namespace test_support {

class PtyProcess {
 public:
  // `args` go to build/tumka through the shell. SDL gets its dummy audio driver, so no sound
  // card is needed; the window, if the run gets that far, its dummy video driver. The terminal
  // is `columns` wide.
  explicit PtyProcess(const std::string& args, int columns = 80) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = uint16_t(columns);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      const std::string cmd = "exec " + tumka_path() + " " + args;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PtyProcess() {
    if (status_ < 0 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void type(const std::string& bytes) const {
    if (write(master_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ADD_FAILURE();
  }
  // Reads the screen until `text` has appeared (true) or `timeout_ms` passed (false); with
  // `from`, only what appeared from the `from`th character of the screen on counts.
  bool wait_for(const std::string& text, int timeout_ms = 30000, size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (screen_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      read_some(20);
    }
    return true;
  }
  // Everything shown so far.
  const std::string& screen() {
    while (read_some(0)) {
    }
    return screen_;
  }
  // The terminal's modes as the program left them.
  termios modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void set_modes(const termios& t) const { tcsetattr(slave_, TCSANOW, &t); }
  void signal(int signal_number) const { kill(pid_, signal_number); }
  // The terminal becomes `columns` wide; the program gets SIGWINCH.
  void resize(int columns) const {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = uint16_t(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // The lines drawn from the `from`th character of the screen on, as the terminal shows them:
  // a line ends at a line feed or a carriage return (a live line is redrawn after one), and
  // escape sequences show nothing.
  std::vector<std::string> drawn_lines(size_t from = 0) {
    std::vector<std::string> lines(1);
    const std::string& text = screen();
    for (size_t i = from; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\r' || c == '\n') {
        if (!lines.back().empty()) lines.emplace_back();
      } else if (c == 0x1b) {
        while (++i < text.size() && !(text[i] >= '@' && text[i] <= '~' && text[i] != '['))
          ;
      } else {
        lines.back() += c;
      }
    }
    return lines;
  }
  // The widest of them, in characters.
  size_t widest_line(size_t from = 0) {
    size_t widest = 0;
    for (const std::string& line : drawn_lines(from)) {
      size_t width = 0;
      for (const char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      widest = std::max(widest, width);
    }
    return widest;
  }
  // What was shown from the `from`th character of the screen on.
  std::string screen_since(size_t from) {
    const std::string& text = screen();
    return from < text.size() ? text.substr(from) : std::string();
  }
  // Still running after `ms` more milliseconds.
  bool still_running_after(int ms) {
    read_some(ms);
    siginfo_t info{};
    return status_ < 0 && waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  // The exit status, or -1 if it did not exit normally within `timeout_ms`.
  int wait_exit(int timeout_ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      int raw = 0;
      read_some(10);
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 256 + WTERMSIG(raw);
        screen();
        return WIFEXITED(raw) ? status_ : -1;
      }
    }
    return -1;
  }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    screen_.append(buf, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1, slave_ = -1;
  int status_ = -1;
  std::string screen_;
};

}  // namespace test_support

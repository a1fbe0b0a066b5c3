#pragma once
// How far long work has come, on standard error: a bar redrawn in place on a terminal (percent,
// frames, speed as a multiple of real time, time left), a line every few seconds otherwise.
#include <chrono>
#include <cstdint>
#include <string>

#include "host/terminal/status_line.h"

namespace host {

class Progress {
 public:
  explicit Progress(std::string what);
  // `fraction` of the whole is done (0 to 1): `frames` frames, `seconds` of show.
  void update(double fraction, uint64_t frames, double seconds);
  // Takes the bar off the terminal, so that a message can follow.
  void clear() { bar_.clear(); }
  double elapsed_seconds() const;

 private:
  std::string numbers(double fraction, uint64_t frames, double seconds) const;

  std::string what_;
  bool terminal_;
  StatusLine bar_;
  std::chrono::steady_clock::time_point start_, last_line_;
};

}  // namespace host

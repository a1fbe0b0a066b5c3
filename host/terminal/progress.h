#pragma once
// How far long work has come, on standard error: a bar redrawn in place on a terminal (percent,
// size so far, bitrate, frames, speed as a multiple of real time, time left), as wide as the
// terminal lets it be, or a line every few seconds otherwise.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/status_line.h"

namespace host {

class Progress {
 public:
  explicit Progress(std::string what);
  // Whether update() would show anything now: a caller whose figures cost something asks first.
  bool due();
  // `fraction` of the whole is done (0 to 1): `frames` frames, `seconds` of video in `bytes`.
  void update(double fraction, uint64_t frames, double seconds, uintmax_t bytes);
  // Takes the bar off the terminal, so that a message can follow.
  void clear() { bar_.clear(); }
  double elapsed_seconds() const;

 private:
  std::vector<std::string> numbers(double fraction, uint64_t frames, double seconds,
                                   uintmax_t bytes) const;
  std::string bar_line(double fraction, const std::vector<std::string>& numbers) const;

  std::string what_;
  bool terminal_;
  StatusLine bar_;
  std::chrono::steady_clock::time_point start_, last_line_;
};

}  // namespace host

#pragma once
// How far long work has come, on a stream (standard error): a bar redrawn in place on a
// terminal (percent, frames, speed as a multiple of real time, time left), a line every few
// seconds otherwise.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class Progress {
 public:
  Progress(std::string what, std::FILE* out);
  // `fraction` of the whole is done (0 to 1): `frames` frames, `seconds` of show.
  void update(double fraction, uint64_t frames, double seconds);
  // Takes the bar off the terminal, so that a summary can follow.
  void clear();
  double elapsed_seconds() const;

 private:
  std::string line(double fraction, uint64_t frames, double seconds) const;

  std::string what_;
  std::FILE* out_;
  bool terminal_;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point start_, last_shown_;
};

// 75 as "1:15".
std::string minutes_and_seconds(double seconds);

}  // namespace host

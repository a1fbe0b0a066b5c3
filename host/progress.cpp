/*
 * Shows the progress of long work on a stream, which is asked once, at construction, whether it is
 * a terminal. Frequent calls to update() are thinned out by time, and those that pass are laid out
 * by line() as a redrawn bar or a whole line. clear() wipes the bar before other text follows on
 * the same stream.
 */
#include "host/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace host {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto bar_interval = std::chrono::milliseconds(100);
constexpr auto line_interval = std::chrono::seconds(5);
constexpr int bar_width = 30;
}  // namespace

std::string minutes_and_seconds(double seconds) {
  // Rounded before the split, so that 59.6 gives 1:00 and not 0:60; negative times count as 0.
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

Progress::Progress(std::string what, std::FILE* out)
    : what_(std::move(what)),
      out_(out),
      terminal_(isatty(fileno(out))),
      start_(Clock::now()),
      last_shown_(start_) {}

double Progress::elapsed_seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string Progress::line(double fraction, uint64_t frames, double seconds) const {
  const double elapsed = elapsed_seconds();
  const double speed = elapsed > 0 ? seconds / elapsed : 0;
  // Takes the rest to go at the average pace so far: a quarter done in 60 s leaves 60 * 0.75 /
  // 0.25 = 180 s.
  const std::string left =
      fraction > 0 ? minutes_and_seconds(elapsed * (1 - fraction) / fraction) : "?";
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%3d%%  %llu frames  %.1fx real time  %s left",
                int(fraction * 100), static_cast<unsigned long long>(frames), speed, left.c_str());
  if (!terminal_) return "tumka: " + what_ + ": " + numbers + "\n";
  const int filled = int(fraction * bar_width);
  // The closing escape erases to the end of the line, where a longer earlier text would otherwise
  // show through.
  return "\r" + what_ + " [" + std::string(size_t(filled), '#') +
         std::string(size_t(bar_width - filled), '.') + "] " + numbers + "\033[K";
}

void Progress::update(double fraction, uint64_t frames, double seconds) {
  const auto now = Clock::now();
  // last_shown_ begins as the start time, so work shorter than one interval shows nothing.
  if (now - last_shown_ < (terminal_ ? bar_interval : line_interval)) return;
  last_shown_ = now;
  const std::string text = line(std::clamp(fraction, 0.0, 1.0), frames, seconds);
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  bar_shown_ = terminal_;
}

void Progress::clear() {
  if (bar_shown_) std::fputs("\r\033[K", out_);
  bar_shown_ = false;
  std::fflush(out_);
}

}  // namespace host

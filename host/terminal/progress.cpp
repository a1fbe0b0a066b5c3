#include "host/terminal/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/base/time_text.h"

namespace host {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto line_interval = std::chrono::seconds(5);
constexpr int bar_width = 30;
}  // namespace

Progress::Progress(std::string what)
    : what_(std::move(what)),
      terminal_(isatty(STDERR_FILENO)),
      bar_(terminal_),
      start_(Clock::now()),
      last_line_(start_) {}

double Progress::elapsed_seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string Progress::numbers(double fraction, uint64_t frames, double seconds) const {
  const double elapsed = elapsed_seconds();
  const double speed = elapsed > 0 ? seconds / elapsed : 0;
  const std::string left =
      fraction > 0 ? minutes_and_seconds(elapsed * (1 - fraction) / fraction) : "?";
  char text[128];
  std::snprintf(text, sizeof text, "%3d%%  %llu frames  %.1fx real time  %s left",
                int(fraction * 100), static_cast<unsigned long long>(frames), speed, left.c_str());
  return text;
}

void Progress::update(double fraction, uint64_t frames, double seconds) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (terminal_) {
    const int filled = int(fraction * bar_width);
    bar_.show(what_ + " [" + std::string(size_t(filled), '#') +
              std::string(size_t(bar_width - filled), '.') + "] " +
              numbers(fraction, frames, seconds));
    return;
  }
  const auto now = Clock::now();
  if (now - last_line_ < line_interval) return;
  last_line_ = now;
  std::fprintf(stderr, "tumka: %s: %s\n", what_.c_str(),
               numbers(fraction, frames, seconds).c_str());
  std::fflush(stderr);
}

}  // namespace host

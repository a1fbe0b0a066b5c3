/*
 * Reports how far long work has come, as a bar on a terminal or as plain lines elsewhere. update()
 * first asks due(), then numbers() turns the raw figures into short texts, and bar_line() lays
 * them out with the bar. StatusLine paces the bar, while last_line_ paces the plain lines.
 */
#include "host/terminal/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/base/time_text.h"
#include "host/terminal/line_fit.h"

namespace host {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto line_interval = std::chrono::seconds(5);
constexpr int widest_bar = 30, narrowest_bar = 10;

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "  ") + p;
  return text;
}
}  // namespace

// last_line_ begins at the start time, so without a terminal the first line comes only after 5
// seconds.
Progress::Progress(std::string what)
    : what_(std::move(what)),
      terminal_(isatty(STDERR_FILENO)),
      bar_(terminal_),
      start_(Clock::now()),
      last_line_(start_) {}

double Progress::elapsed_seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

bool Progress::due() {
  return terminal_ ? bar_.due() : Clock::now() - last_line_ >= line_interval;
}

// Most weighty first: a narrow terminal keeps the first ones.
std::vector<std::string> Progress::numbers(double fraction, uint64_t frames, double seconds,
                                           uintmax_t bytes) const {
  const double elapsed = elapsed_seconds();
  const double speed = elapsed > 0 ? seconds / elapsed : 0;
  char percent[16], size[32], rate[32], count[32], pace[32];
  // The cast cuts the fraction off, so 99.9% shows as 99% and 100% appears only when all is done.
  std::snprintf(percent, sizeof percent, "%3d%%", int(fraction * 100));
  std::snprintf(size, sizeof size, "%.1f MB", double(bytes) / 1e6);
  std::snprintf(rate, sizeof rate, "%.0f kb/s",
                seconds > 0 ? double(bytes) * 8 / seconds / 1e3 : 0);
  std::snprintf(count, sizeof count, "%llu frames", static_cast<unsigned long long>(frames));
  std::snprintf(pace, sizeof pace, "%.1fx real time", speed);
  // Assumes the rest goes at the average pace so far: 30 s spent on 0.25 of the work gives 30 *
  // 0.75 / 0.25 = 90 s left. At fraction 0 there is no pace to go by.
  const std::string left =
      fraction > 0 ? minutes_and_seconds(elapsed * (1 - fraction) / fraction) : "?";
  return {percent, left + " left", size, rate, pace, count};
}

// The bar narrows, then the numbers of least weight go, then the bar, then the name is cut.
std::string Progress::bar_line(double fraction, const std::vector<std::string>& numbers) const {
  const int width = StatusLine::width();
  const auto bar = [&](int w) {
    std::string drawn(size_t(w) + 2, '.');
    drawn.front() = '[';
    drawn.back() = ']';
    std::fill_n(drawn.begin() + 1, int(fraction * w), '#');
    return drawn;
  };
  // Each round drops the last number until the bar has at least 10 cells. With width 79, a name of
  // 10 and numbers of 40, room is 79 - 50 - 4 = 25, so the bar gets 25 cells.
  for (size_t shown = numbers.size(); shown > 0; --shown) {
    const std::vector<std::string> kept(numbers.begin(), numbers.begin() + ptrdiff_t(shown));
    const int room = width - int(what_.size() + joined(kept).size()) - 4;  // 2 blanks, 2 brackets
    if (room >= narrowest_bar)
      return what_ + " " + bar(std::min(room, widest_bar)) + " " + joined(kept);
  }
  return fit_parts({what_, numbers.front()}, width);
}

void Progress::update(double fraction, uint64_t frames, double seconds, uintmax_t bytes) {
  // Keeps the fill in bar_line() inside the brackets and the time left from going negative.
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (!due()) return;
  const std::vector<std::string> figures = numbers(fraction, frames, seconds, bytes);
  if (terminal_) return bar_.show(bar_line(fraction, figures));
  last_line_ = Clock::now();
  std::fprintf(stderr, "tumka: %s: %s\n", what_.c_str(), joined(figures).c_str());
  std::fflush(stderr);
}

}  // namespace host

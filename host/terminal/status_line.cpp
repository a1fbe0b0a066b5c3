/*
 * Keeps one line on standard error up to date, redrawing it in place. show() writes only when
 * due() agrees, and shown_ records whether there is a line to erase, so clear() can be called
 * repeatedly.
 */
#include "host/terminal/status_line.h"

#include <cstdio>

#include "host/terminal/line_fit.h"

namespace host {

namespace {
constexpr auto update_every = std::chrono::milliseconds(100);
// Carriage return, the text, and erase to the end of the line.
void write_line(const std::string& text) {
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
}
}  // namespace

StatusLine::~StatusLine() {
  clear();
}

int StatusLine::width() {
  return terminal_columns() - 1;
}

void StatusLine::clear() {
  if (shown_) write_line("");
  shown_ = false;
}

bool StatusLine::due() {
  if (!on_) return false;
  // terminal_resized() clears its flag when read, so the answer is kept here until show() has
  // redrawn; otherwise a caller asking due() first would use it up.
  resized_ = resized_ || terminal_resized();
  return !shown_ || resized_ || std::chrono::steady_clock::now() - last_ >= update_every;
}

void StatusLine::show(const std::vector<std::string>& parts) {
  if (!due()) return;
  write_line(fit_parts(parts, width()));
  shown_ = true;
  resized_ = false;
  last_ = std::chrono::steady_clock::now();
}

}  // namespace host

#include "host/status_line.h"

#include <cstdio>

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

void StatusLine::clear() {
  if (shown_) write_line("");
  shown_ = false;
}

void StatusLine::show(const std::string& text) {
  if (!on_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < update_every) return;
  write_line(text);
  shown_ = true;
  last_ = now;
}

}  // namespace host

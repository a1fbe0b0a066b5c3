#include "host/terminal/status_line.h"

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

bool StatusLine::due() const {
  return on_ && (!shown_ || std::chrono::steady_clock::now() - last_ >= update_every);
}

void StatusLine::show(const std::string& text) {
  if (!due()) return;
  write_line(text);
  shown_ = true;
  last_ = std::chrono::steady_clock::now();
}

}  // namespace host

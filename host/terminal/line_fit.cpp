/*
 * Measures the terminal and shortens or wraps text to a given width. Widths are counted in UTF-8
 * characters, not bytes, so a cut falls between characters. The SIGWINCH handler only sets a flag,
 * which terminal_resized() reads and clears.
 */
#include "host/terminal/line_fit.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>

namespace host {

namespace {

volatile sig_atomic_t resized = 0;

void on_resize(int) {
  resized = 1;
}

// The handler goes in once, the first time anyone asks for the width.
void watch_resizes() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls carry on after a resize instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    return true;
  }();
  (void)installed;
}

size_t characters(const std::string& text) {
  size_t count = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: C3 A9 counts as one.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

int terminal_columns() {
  watch_resizes();
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

bool terminal_resized() {
  watch_resizes();
  if (!resized) return false;
  resized = 0;
  return true;
}

std::string cut_to_width(const std::string& text, int columns) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The test comes before the increment: for "abcd" and 2 columns it holds at i = 2, giving
    // "ab".
    if (count++ == size_t(std::max(columns, 0))) return text.substr(0, i);
  }
  return text;
}

std::string fit_parts(const std::vector<std::string>& parts, int columns) {
  std::string line;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    const std::string longer = line.empty() ? part : line + "  " + part;
    // The first piece that does not fit ends the line, even if a later one is shorter, so the
    // order of weight holds.
    if (characters(longer) > size_t(std::max(columns, 0))) break;
    line = longer;
  }
  if (line.empty() && !parts.empty()) return cut_to_width(parts.front(), columns);
  return line;
}

std::vector<std::string> wrap_words(const std::string& text, int columns) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string line;
  for (std::string word; words >> word;) {
    // The 1 is the joining space: at 7 columns "one two three" gives "one two" (3 + 1 + 3), then
    // "three".
    if (!line.empty() && characters(line) + 1 + characters(word) > size_t(columns)) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += cut_to_width(word, columns);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace host

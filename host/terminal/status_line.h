#pragma once
// One line on standard error, written over in place as work goes on (a player's position, the
// progress of a file being written), and cleared when done. It never grows wider than the
// terminal (one column is kept free, so the cursor never wraps): the pieces of least weight go
// first, and it is redrawn at once when the terminal is resized. It does nothing when off, so a
// caller turns it on only for a terminal.
#include <chrono>
#include <string>
#include <vector>

namespace host {

class StatusLine {
 public:
  explicit StatusLine(bool on) : on_(on) {}
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Shows `text`, at most ten times a second; the text of calls in between is dropped.
  void show(const std::string& text) { show(std::vector<std::string>{text}); }
  // Shows the pieces, most weighty first, as many as fit (see fit_parts).
  void show(const std::vector<std::string>& parts);
  // Whether show() would write now: a caller whose text costs something asks first.
  bool due();
  // Takes the line away (before a message that follows it); the next show() writes again.
  void clear();
  // The columns a line may take: the terminal's width less one.
  static int width();

 private:
  bool on_;
  bool shown_ = false;
  bool resized_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace host

#pragma once
// One line on standard error, written over in place as work goes on (a player's position, the
// progress of a file being written), and cleared when done. It does nothing when off, so a
// caller turns it on only for a terminal.
#include <chrono>
#include <string>

namespace host {

class StatusLine {
 public:
  explicit StatusLine(bool on) : on_(on) {}
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Shows `text`, at most ten times a second; the text of calls in between is dropped.
  void show(const std::string& text);
  // Whether show() would write now: a caller whose text costs something asks first.
  bool due() const;
  // Takes the line away (before a message that follows it); the next show() writes again.
  void clear();

 private:
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace host

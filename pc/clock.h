#pragma once
// The machine's one time base: nanoseconds of virtual time since power-on. Devices are event
// sources that tell the clock when they next need to act; nothing here reads the wall clock.
#include <vector>

#include "pc/nanos.h"

namespace pc {

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Virtual time of this source's next event, or `never`.
  virtual Nanos next_event() const = 0;
  // Called once the clock has reached next_event(); `at` is that event's own time.
  virtual void on_event(Nanos at) = 0;
};

class Clock {
 public:
  Nanos now() const { return now_; }
  void advance(Nanos delta) { now_ += delta; }
  // Moves time forward to `t` without running events (no-op if `t` is in the past).
  void advance_to(Nanos t) {
    if (t > now_) now_ = t;
  }

  void add_source(EventSource* source);
  // Sources call this whenever their next_event() changed.
  void reschedule();
  Nanos next_due() const { return next_due_; }
  bool running_events() const { return running_events_; }
  bool event_due() const { return now_ >= next_due_; }
  // Runs every event due by now, earliest first. An event handler must not touch the machine
  // in a way that charges time (that would run events from inside an event): it is a logic
  // error and throws.
  void run_due();

 private:
  Nanos now_ = 0;
  Nanos next_due_ = never;
  bool running_events_ = false;
  std::vector<EventSource*> sources_;
};

}  // namespace pc

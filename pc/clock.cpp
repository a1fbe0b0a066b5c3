/*
 * Caches the earliest event time over all sources, so that testing for due work is one comparison,
 * and runs due events in time order.
 */
#include "pc/clock.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

void Clock::add_source(EventSource* source) {
  sources_.push_back(source);
  reschedule();
}

void Clock::reschedule() {
  next_due_ = never;
  for (const EventSource* s : sources_) next_due_ = std::min(next_due_, s->next_event());
}

void Clock::run_due() {
  if (running_events_) throw std::logic_error("an event handler ran the clock's events again");
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(running_events_);
  while (next_due_ <= now_) {
    EventSource* earliest = nullptr;
    Nanos at = never;
    for (EventSource* s : sources_) {
      const Nanos t = s->next_event();
      // Strictly less, so of two sources due at the same time the one added first runs first.
      if (t < at) at = t, earliest = s;
    }
    if (!earliest || at > now_) break;
    earliest->on_event(at);
    reschedule();
  }
}

}  // namespace pc

// Frame timing from the dot clock. Every time is computed from a dot count since power-on with
// integer arithmetic, so frame n starts at exactly n * 359200 dots however long the run.
#include <numeric>

#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr int64_t ns_per_s = 1'000'000'000;
// ns per dot as an exact fraction: 1e9 / 25.175e6 = 40000 / 1007.
constexpr int64_t ns_num = ns_per_s / std::gcd(ns_per_s, Vga::dot_clock_hz);
constexpr int64_t ns_den = Vga::dot_clock_hz / std::gcd(ns_per_s, Vga::dot_clock_hz);
constexpr int64_t dots_per_frame = int64_t(Vga::dots_per_line) * Vga::lines_per_frame;

}  // namespace

Nanos Vga::dot_time(int64_t dot) {
  return dot * ns_num / ns_den;
}

Nanos Vga::frame_start(uint64_t frame) {
  return dot_time(int64_t(frame) * dots_per_frame);
}

// The last dot whose time is at or before t: the inverse of dot_time.
int64_t Vga::dot_at(Nanos t) {
  return ((t + 1) * ns_den - 1) / ns_num;
}

Nanos Vga::next_event() const {
  const int64_t frame = int64_t(events_done_ / 2);
  const int line = retrace_first_line + (events_done_ % 2 ? retrace_lines : 0);
  return dot_time(frame * dots_per_frame + int64_t(line) * dots_per_line);
}

void Vga::on_event(Nanos at) {
  const bool retrace_start = events_done_ % 2 == 0;
  const uint64_t frame = events_done_ / 2;
  ++events_done_;
  if (!retrace_start) return;
  // The frame is shown with the registers as they stand at the retrace that ends it.
  ended_frame_ = frame;
  if (frame_listener_)
    frame_listener_(FrameInfo{frame, at, mode(), start_address(), max_scan_line()});
}

bool Vga::in_vertical_retrace(Nanos t) const {
  const int64_t line = dot_at(t) % dots_per_frame / dots_per_line;
  return line >= retrace_first_line && line < retrace_first_line + retrace_lines;
}

uint8_t Vga::input_status(Nanos t) const {
  const int64_t in_frame = dot_at(t) % dots_per_frame;
  const bool active =
      in_frame / dots_per_line < active_lines && in_frame % dots_per_line < active_dots;
  return uint8_t((in_vertical_retrace(t) ? 0x08 : 0) | (active ? 0 : 0x01));
}

}  // namespace pc

#include "host/player/player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/data_segment.h"
#include "host/base/time_text.h"
#include "host/player/pattern_text.h"
#include "host/terminal/line_fit.h"
#include "host/terminal/stop_signals.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "pc/clib.h"
#include "sound/mixer.h"

namespace host {

namespace {

constexpr uint16_t last_row = 63;
// Keep about a quarter of a second queued: enough to ride out the host, little latency.
constexpr double speaker_queue_s = 0.25;
constexpr pc::Nanos ns_per_s = 1'000'000'000;
constexpr size_t longest_typed = 3;  // positions go up to 127

const char help_text[] =
    "Keys: space pause; Left, Right the previous, next position; digits then Enter (or g) go to "
    "that position; n, p the next, previous file; +, - volume; m mute; v the pattern view; "
    "h or ? these keys; q quits.";

}  // namespace

ModWav::ModWav(const std::string& path, uint16_t mix_rate_hz, uint32_t out_rate_hz)
    : wav_(path, out_rate_hz ? out_rate_hz : mix_rate_hz, out_rate_hz ? 16 : 8),
      mix_rate_hz_(mix_rate_hz) {
  if (out_rate_hz) resampler_ = std::make_unique<DacResampler>(out_rate_hz);
}

// Mixer sample i sounds from i / rate seconds on, as a DAC byte would.
pc::Nanos ModWav::time_of(uint64_t sample) const {
  return pc::Nanos(sample * uint64_t(ns_per_s) / mix_rate_hz_);
}

void ModWav::write(const std::vector<uint8_t>& bytes) {
  if (!resampler_) return wav_.write_u8(bytes.data(), bytes.size());
  // Byte by byte: the mixer's sample times fall on no whole number of nanoseconds apart.
  for (const uint8_t& b : bytes) resampler_->dac_bytes(time_of(written_++), 1, {&b, 1});
  // Every output sample before the next byte's time is settled.
  pcm_.clear();
  resampler_->render_until(time_of(written_) - 1, pcm_);
  wav_.write_s16(pcm_.data(), pcm_.size());
}

void ModWav::finish() {
  wav_.finish();
}

Player::Player(const ModOptions& o, Session& s, const SongFacts& song, const std::string& file)
    : o_(o), s_(s), song_(song), file_(file), line_(s.show_status) {
  // The song's passes, one and the loops asked for, unless a limit comes first.
  if (song.length && o.loops != loop_for_ever) {
    const uint64_t pass = song.loop ? *song.length - song.loop->start_sample : *song.length;
    total_ = *song.length + uint64_t(o.loops) * pass;
  }
  const uint64_t hour = 3600ull * o.rate_hz;  // a song whose end was not found plays an hour
  limit_ = o.seconds                                 ? uint64_t(*o.seconds * o.rate_hz)
           : o.loops == loop_for_ever || song.length ? UINT64_MAX
                                                     : hour;
  if (total_)
    total_ = std::min(*total_, limit_);
  else if (limit_ != UINT64_MAX)
    total_ = limit_;
}

AfterFile Player::play(pc::Machine& machine, SongWatch& watch) {
  mix_samples = uint16_t(o_.rate_hz / 70);
  const pc::FarPtr block = pc::farmalloc(mix_samples);
  std::vector<uint8_t> bytes;
  while (done_ < limit_ && !leave_) {
    StopSignals::throw_if_requested();
    if (s_.terminal) take_keys(watch);
    print_heard_rows();
    if (leave_) break;
    if (paused_) {
      if (line_.due()) line_.show(status_parts());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    mix_out = block;
    mix_block();
    jump_target_.reset();  // the jump's row has played
    const uint64_t end =
        std::min({done_ + mix_samples, limit_, watch.end_sample().value_or(limit_)});
    bytes.resize(size_t(end - done_));
    machine.memory.read(block.linear(), bytes.data(), bytes.size());
    write(bytes);
    song_clock_ += end - done_;
    done_ = end;
    if (line_.due()) line_.show(status_parts());
    if (watch.end_sample() && done_ >= *watch.end_sample()) break;
  }
  if (s_.speakers && !leave_) {  // the rows still to be heard
    while (samples_queued() > 0 && !rows_.empty()) {
      StopSignals::throw_if_requested();
      print_heard_rows();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  rows_.clear();
  print_heard_rows();
  line_.clear();
  if (paused_ && s_.speakers) s_.speakers->pause(false);  // the next file plays at once
  return leave_.value_or(AfterFile::next);
}

uint64_t Player::samples_queued() const {
  return s_.speakers ? uint64_t(s_.speakers->queued_seconds() * o_.rate_hz) : 0;
}

void Player::write(const std::vector<uint8_t>& bytes) {
  if (s_.wav) s_.wav->write(bytes);
  if (!s_.speakers) return;
  while (s_.speakers->queued_seconds() > speaker_queue_s) {
    StopSignals::throw_if_requested();
    print_heard_rows();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const int scale = s_.muted ? 0 : s_.volume_tenths;
  pcm_.clear();
  for (uint8_t b : bytes) pcm_.push_back(int16_t(pcm_of_u8(b) * scale / 10));
  s_.speakers->queue(pcm_);
}

void Player::row_played(const RowPlayed& row, const pc::Memory& memory) {
  if (!s_.pattern_view) return;
  rows_.push_back({row.sample, row_text(row.pos, row.row, row_cells(memory, row.pattern, row.row),
                                        StatusLine::width())});
}

// The pattern view's rows go out as they are heard, above the status line.
void Player::print_heard_rows() {
  const uint64_t queued = samples_queued();
  const uint64_t heard = done_ > queued ? done_ - queued : 0;
  std::vector<std::string> lines;
  while (!rows_.empty() && (rows_.front().first <= heard || !s_.pattern_view)) {
    if (s_.pattern_view) lines.push_back(rows_.front().second);
    rows_.pop_front();
  }
  if (!lines.empty()) print_above(lines);
}

void Player::print_above(const std::vector<std::string>& lines) {
  line_.clear();
  for (const std::string& l : lines)
    std::fprintf(stderr, "%s\r\n", cut_to_width(l, StatusLine::width()).c_str());
  std::fflush(stderr);
  line_.show(status_parts());
}

void Player::take_keys(SongWatch& watch) {
  for (const Key& k : s_.terminal->read_keys()) s_.keys.push_back(k);
  while (!s_.keys.empty() && !leave_) {
    const Key k = s_.keys.front();
    s_.keys.pop_front();
    take_key(k, watch);
  }
}

// Every key counts, in the order typed, paused or not: a jump goes on from the last one, even
// before the sequencer has played it.
void Player::take_key(const Key& k, SongWatch& watch) {
  const char c = char(k.ascii);
  const bool enter = c == '\r' || c == '\n' || c == 'g';
  if (k == extended_key::left || k == extended_key::right) {
    go_to(std::max(0, shown_position() + (k == extended_key::left ? -1 : 1)), watch);
  } else if (c >= '0' && c <= '9') {
    if (typed_.size() < longest_typed) typed_ += c;
  } else if ((c == '\b' || c == 0x7F) && !typed_.empty()) {
    typed_.pop_back();
  } else if (enter && !typed_.empty()) {
    const int target = std::stoi(typed_);
    typed_.clear();
    if (target < song_.positions) go_to(target, watch);
  } else if (c == esc && !typed_.empty()) {
    typed_.clear();
  } else if (c == ' ') {
    paused_ = !paused_;
    if (s_.speakers) s_.speakers->pause(paused_);
  } else if (c == 'q' || c == 'Q' || c == esc) {
    s_.quit = true;
    leave_ = AfterFile::quit;
  } else if (c == 'n' || c == 'p') {
    leave_ = c == 'n' ? AfterFile::next : AfterFile::previous;
  } else if (c == '+' || c == '=' || c == '-') {
    s_.volume_tenths = std::clamp(s_.volume_tenths + (c == '-' ? -1 : 1), 0, 10);
    s_.muted = false;
  } else if (c == 'm') {
    s_.muted = !s_.muted;
  } else if (c == 'v') {
    s_.pattern_view = !s_.pattern_view;
  } else if (c == 'h' || c == '?') {
    show_help();
  }
  if (leave_ && s_.speakers) s_.speakers->clear();
  line_.show(status_parts());
}

// Plays the next row step at `target`, as a position jump does; past the last position the
// song is over. What was queued on the device is dropped, so the jump is heard at once.
void Player::go_to(int target, SongWatch& watch) {
  if (target >= song_.positions) {
    leave_ = AfterFile::next;
    return;
  }
  song_row = last_row;
  song_pos = int16_t(target - 1);
  song_tick = uint16_t(song_speed - 1);
  tick_countdown = 1;
  watch.jumped(done_);
  jump_target_ = target;
  if (const auto start = song_.position_start(target)) song_clock_ = *start;
  rows_.clear();
  if (s_.speakers) s_.speakers->clear();
}

int Player::shown_position() const {
  return jump_target_.value_or(std::max<int>(0, song_played_pos));
}

void Player::show_help() {
  print_above(wrap_words(help_text, StatusLine::width()));
}

// Most weighty first: a narrow terminal keeps the first ones.
std::vector<std::string> Player::status_parts() const {
  const std::string at = minutes_and_seconds(double(song_clock_) / o_.rate_hz);
  const std::string of = total_ ? " / " + minutes_and_seconds(double(*total_) / o_.rate_hz) : "";
  char pos[32], row[16], speed[16], tempo[16], volume[16];
  std::snprintf(pos, sizeof pos, "pos %d/%d", shown_position(), song_.positions);
  std::snprintf(row, sizeof row, "row %2u", jump_target_ ? 0u : unsigned(song_played_row));
  const unsigned bpm =
      tick_samples ? (125u * tick_samples_base + tick_samples / 2) / tick_samples : 0;
  std::snprintf(speed, sizeof speed, "speed %u", unsigned(song_speed));
  std::snprintf(tempo, sizeof tempo, "tempo %u", bpm);
  std::snprintf(volume, sizeof volume, "vol %d%%", s_.volume_tenths * 10);
  if (!s_.speakers) {
    const std::string what = s_.wav ? "writing " + o_.wav_path : std::string("mixing");
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", total_ ? int(done_ * 100 / *total_) : 0);
    return {what + " " + file_ + ": " + at + of, percent};
  }
  return {at + of,
          pos,
          paused_ ? "(paused)" : "",
          typed_.empty() ? "" : "go to " + typed_ + "_",
          row,
          s_.muted ? "muted" : volume,
          speed,
          tempo,
          "h: keys"};
}

}  // namespace host

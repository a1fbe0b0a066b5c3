#include "host/player/song_watch.h"

#include <cstdio>

#include "common/data_segment.h"
#include "music/sequencer.h"

namespace host {

namespace {
constexpr uint16_t last_row = 63;  // of a pattern's 64
}  // namespace

uint64_t song_state_key() {
  return uint64_t(uint16_t(song_played_pos)) << 48 | uint64_t(song_played_row & 0xFF) << 40 |
         uint64_t(uint16_t(song_pattern) & 0xFF) << 32 | uint64_t(song_speed & 0xFFFF) << 16 |
         uint64_t(uint16_t(tick_samples));
}

SongWatch::SongWatch(Options options) : options_(std::move(options)) {
  if (options_.timeline) std::printf("sample\tpos\trow\n");
}

void SongWatch::tick() {
  const uint16_t row = song_row;
  next_step_pos_ = row + 1 > last_row ? int16_t(song_pos + 1) : int16_t(song_pos);
  sequencer_tick();
  if (!ended_ && options_.timeline && song_tick == 0)
    std::printf("%llu\t%d\t%u\n", static_cast<unsigned long long>(tick_at_), int(song_played_pos),
                unsigned(song_played_row));
  note_position_start();
  tick_at_ += uint16_t(tick_countdown);
}

void SongWatch::jumped(uint64_t at_sample) {
  tick_at_ = at_sample;
  previous_key_.reset();
}

// A row step goes to the next row, or from the last to the next position, which is where a
// jump or a break has left the song too. One that plays any other position ran past the song's
// end, where the sequencer starts it again from position 0.
void SongWatch::row_stepped() {
  if (ended_) return;
  const uint64_t key = song_state_key();
  const bool wrapped = song_played_pos != next_step_pos_;
  if (wrapped || goes_round(key)) {
    pass_ended();
    if (ended_) return;
  }
  previous_key_ = key;
  if (options_.find_loop)
    seen_.emplace(key, RowPlayed{song_played_pos, song_played_row, 0, tick_at_});
  if (options_.on_row)
    options_.on_row({song_played_pos, song_played_row, uint16_t(song_pattern), tick_at_});
}

// Whether this row step plays the song's loop again: found as the first row played twice, or
// known as the step after the loop's last row.
bool SongWatch::goes_round(uint64_t key) {
  if (!options_.find_loop) return options_.loop && previous_key_ == options_.loop->last_key;
  const auto again = seen_.find(key);
  if (again == seen_.end()) return false;
  if (!passes_ended_)
    loop_ = SongLoop{again->second.sample, again->second.pos, again->second.row, *previous_key_};
  return true;
}

void SongWatch::pass_ended() {
  seen_.clear();
  ++passes_ended_;
  if (options_.passes != 0 && passes_ended_ >= options_.passes) {
    ended_ = true;
    end_sample_ = tick_at_;
  }
}

std::optional<uint64_t> SongWatch::position_start(int p) const {
  if (p < 0 || size_t(p) >= position_starts_.size() || !position_starts_[size_t(p)]) return {};
  return *position_starts_[size_t(p)];
}

void SongWatch::note_position_start() {
  const int16_t pos = song_played_pos;
  if (passes_ended_ || pos < 0) return;
  if (position_starts_.size() <= size_t(pos)) position_starts_.resize(size_t(pos) + 1);
  if (!position_starts_[size_t(pos)]) position_starts_[size_t(pos)] = tick_at_;
}

}  // namespace host

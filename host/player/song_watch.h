#pragma once
// The player's knowledge of where a song ends, learnt from inside the sequencer's tick without
// changing it.
//
// A row played (its position, row and pattern) with the speed and tempo it leaves decides every
// row step after it and when it comes: its cells decide where the song goes next. So the first
// time a row is played again with the same speed and tempo after it, the song goes round from
// there for ever: the rows before it are the song, and the rows from its first playing on are
// its loop. A song may also run past its last position, where the sequencer starts it again
// from position 0. Either way one pass of the song has ended, where that row step begins.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace host {

// The row a step has just played, with the speed and tempo it leaves, as one number.
uint64_t song_state_key();

// A row as the sequencer played it, and the output sample at which it started.
struct RowPlayed {
  int16_t pos;
  uint16_t row, pattern;
  uint64_t sample;
};

// Where a song goes back to when it loops.
struct SongLoop {
  uint64_t start_sample;  // where the loop's first row was first played
  int16_t pos;
  uint16_t row;
  uint64_t last_key;  // the loop's last row (song_state_key): the step after it goes round
};

class SongWatch {
 public:
  struct Options {
    bool timeline = false;  // a tab-separated line per row on standard output
    // Find the loop from the states seen since the start (a measurement, without jumps), or go
    // by the loop one found (none: the song has no loop).
    bool find_loop = false;
    std::optional<SongLoop> loop;
    int passes = 1;                                // the passes that end the watch; 0 for ever
    std::function<void(const RowPlayed&)> on_row;  // each row played before the end
  };
  explicit SongWatch(Options options);

  // The sequencer's tick, followed.
  void tick();
  // After each row step (the sequencer's row_step_observer).
  void row_stepped();
  // A jump from outside (the keyboard): the song now goes where song_pos and song_row say.
  void jumped(uint64_t at_sample);

  // The output samples before the last pass wanted ended, once it has.
  std::optional<uint64_t> end_sample() const {
    return ended_ ? std::optional<uint64_t>(end_sample_) : std::nullopt;
  }
  // How the first pass ended, once it has: by going back into the song, or past its end.
  const std::optional<SongLoop>& loop() const { return loop_; }
  // The output sample of the next tick.
  uint64_t next_tick_at() const { return tick_at_; }
  // The output sample at which position p was first played, if it was.
  std::optional<uint64_t> position_start(int p) const;

 private:
  void pass_ended();
  bool goes_round(uint64_t key);
  void note_position_start();

  Options options_;
  uint64_t tick_at_ = 0;
  int16_t next_step_pos_ = 0;  // the position the next row step plays unless the song ends
  std::optional<uint64_t> previous_key_;  // the last row step's, while known
  int passes_ended_ = 0;
  bool ended_ = false;
  uint64_t end_sample_ = 0;
  std::optional<SongLoop> loop_;
  // Finding the loop: each row step's key, and where it was played.
  std::unordered_map<uint64_t, RowPlayed> seen_;
  std::vector<std::optional<uint64_t>> position_starts_;
};

}  // namespace host

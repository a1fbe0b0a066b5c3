/*
 * Detects that the song has begun to repeat, and then tells whether a cue the show is testing can
 * still be met. row_stepped() records each step's outcome until one recurs, then keeps the
 * positions from its first occurrence on as the round. waits_in_vain() checks cues against that
 * round, and reports nothing before it is known.
 */
#include "host/run/cue_watch.h"

#include <algorithm>

namespace host {

namespace {

bool meets(const SongCue& cue, int16_t pos) {
  return cue.leave ? pos != cue.pos : pos >= cue.pos;
}

// "0-4", "0, 3, 7-9": the positions as runs.
std::string runs_of(const std::set<int16_t>& positions) {
  std::string text;
  // The inner loop leaves `it` at the start of the next run, so the outer loop has no step of its
  // own.
  for (auto it = positions.begin(); it != positions.end();) {
    const int16_t first = *it;
    int16_t last = first;
    while (++it != positions.end() && *it == last + 1) last = *it;
    if (!text.empty()) text += ", ";
    text += std::to_string(first);
    if (last != first) text.append("-").append(std::to_string(last));
  }
  return text;
}

std::string positions_text(const std::set<int16_t>& positions) {
  return (positions.size() == 1 ? "position " : "positions ") + runs_of(positions);
}

// A position never reached is worded from the positions the round plays, not the values a
// jump leaves in song_pos (-1 for a jump to position 0); a position never left, from the value
// the show keeps reading.
std::string warning_for(const SongCue& cue, const std::set<int16_t>& seen,
                        const std::set<int16_t>& played) {
  if (cue.leave)
    return "the show waits for the song to leave position " + std::to_string(cue.pos) +
           ", and this module never does: its song stays at " + positions_text(seen);
  return "the show waits for the song to reach position " + std::to_string(cue.pos) +
         ", and this module never plays it: its song goes round " + positions_text(played);
}

}  // namespace

void CueWatch::row_stepped(const SongRowStep& step) {
  if (round_) return;
  // Position, row and pattern take 16 bits each. Without the uint16_t cast, a position of -1 would
  // be sign-extended.
  const uint64_t key = uint64_t(uint16_t(step.pos)) << 32 | uint64_t(step.row) << 16 | step.pattern;
  // The size is the index this step is about to get; for a known key, emplace keeps the earlier
  // index.
  const auto [it, first_time] = seen_.emplace(key, positions_.size());
  if (first_time) {
    positions_.push_back(step.pos);
    played_.push_back(step.played_pos);
    return;
  }
  // Steps A, B, C, D and then B again find index 1: the round is B, C, D, and the lead-in A is
  // left out.
  round_.emplace(positions_.begin() + ptrdiff_t(it->second), positions_.end());
  round_played_ = std::set<int16_t>(played_.begin() + ptrdiff_t(it->second), played_.end());
  seen_.clear();
  positions_.clear();
  played_.clear();
}

bool CueWatch::waits_in_vain(const SongCue& cue, std::string& warning) {
  warning.clear();
  const bool waiting = cue.misses != misses_seen_;
  // Updated before any return, so misses from before the round closed are not taken for a wait
  // later on.
  misses_seen_ = cue.misses;
  if (!waiting || !round_) return false;
  if (std::any_of(round_->begin(), round_->end(), [&cue](int16_t p) { return meets(cue, p); }))
    return false;
  // The insertion fails for a cue already warned about, which leaves the text empty while the
  // result is still true.
  if (warned_.insert({cue.pos, cue.leave}).second)
    warning = warning_for(cue, *round_, round_played_);
  return true;
}

}  // namespace host

#pragma once
// Notices the show waiting for its song in vain. The song's course is fixed by the module: where
// a row step leaves the song (song_pos, song_row, song_pattern after the row's effects) decides
// the next row step, so once one comes again the song goes round the same rows for ever, and
// the positions of that round are all it will ever play. A cue (common/song_cues.h) that none
// of them meets would keep the show waiting for ever.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/song_cues.h"

namespace host {

// Where a row step left the song, and the position whose row it played (a jump leaves song_pos
// one before its target: -1 for a jump to position 0).
struct SongRowStep {
  int16_t pos;
  uint16_t row, pattern;
  int16_t played_pos;
};

class CueWatch {
 public:
  // After each row step of the song, in order.
  void row_stepped(const SongRowStep& step);
  // At a frame, with the show's cue note as it stands: true while the show waits (it tested a
  // cue since the last frame) for one that the song's round never meets. `warning` then says
  // so, the first time for each cue; otherwise it is left empty.
  bool waits_in_vain(const SongCue& cue, std::string& warning);

 private:
  std::unordered_map<uint64_t, size_t> seen_;  // a row step's outcome -> its place in positions_
  std::vector<int16_t> positions_;             // song_pos after each row step
  std::vector<int16_t> played_;                // the position each row step played
  std::optional<std::set<int16_t>> round_;     // the positions of the round, once it has closed:
  std::set<int16_t> round_played_;             // as the show sees song_pos, and as played
  uint64_t misses_seen_ = 0;
  std::set<std::pair<int16_t, bool>> warned_;
};

}  // namespace host

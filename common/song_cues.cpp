/*
 * Compares the song position, as a signed number, with a cue and records each miss for the host;
 * the waits repeat that with an idle between tests.
 */
#include "common/song_cues.h"

#include "common/data_segment.h"
#include "pc/clib.h"

SongCue awaited_song_cue;

namespace {

void note_waiting(int16_t pos, bool leave) {
  awaited_song_cue.pos = pos;
  awaited_song_cue.leave = leave;
  ++awaited_song_cue.misses;
}

}  // namespace

bool song_pos_past(int16_t cue) {
  if (int16_t(song_pos) > cue) return true;
  // Past 3 means 4 or more, so a cue of 3 is noted as position 4.
  note_waiting(int16_t(cue + 1), false);
  return false;
}

bool song_pos_below(int16_t pos) {
  if (int16_t(song_pos) >= pos) return false;
  note_waiting(pos, false);
  return true;
}

void wait_while_song_pos_below(int16_t pos) {
  while (song_pos_below(pos)) pc::idle();
}

void wait_while_song_pos_is(int16_t pos) {
  while (int16_t(song_pos) == pos) {
    note_waiting(pos, true);
    pc::idle();
  }
}

/*
 * Both waits idle between reads and return without idling if their condition is already false.
 */
#include "common/song_waits.h"

#include "common/data_segment.h"
#include "pc/clib.h"

void wait_while_song_pos_is(int16_t pos) {
  while (int16_t(song_pos) == pos) pc::idle();
}

void wait_while_song_pos_below(int16_t pos) {
  while (int16_t(song_pos) < pos) pc::idle();
}

#pragma once
// The show's waits on the song position: busy loops over `song_pos`, which only the sound
// interrupt changes, with no frame pacing and no key test meanwhile. Each test reads it anew.
#include <cstdint>

void wait_while_song_pos_is(int16_t pos);
void wait_while_song_pos_below(int16_t pos);  // a signed comparison: -1 is below 0

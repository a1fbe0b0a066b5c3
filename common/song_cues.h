#pragma once
// The show's song-position cues: the foreground waits for the song to reach a position, or to
// leave one. Each test reads song_pos once, as a plain 16-bit read.
//
// A test that finds the song short of its cue also notes, in `awaited_song_cue`, what it waits
// for. The note lives in host memory and costs no machine time; nothing in the show reads it.
// It is there for a front-end: with a module whose song never gets to a cue the show would wait
// for ever, and only the front-end can say so and decide what to do.
#include <cstdint>

struct SongCue {
  int16_t pos = 0;
  bool leave = false;   // waiting for song_pos to leave `pos`, not to reach it or pass it
  uint64_t misses = 0;  // how many tests so far found the song short of a cue
};
extern SongCue awaited_song_cue;

// song_pos > cue: a scene's cue has come.
bool song_pos_past(int16_t cue);
// song_pos < pos: the song has not reached pos yet.
bool song_pos_below(int16_t pos);

// Busy waits, testing again and again with no frame pacing and no key test.
void wait_while_song_pos_below(int16_t pos);
void wait_while_song_pos_is(int16_t pos);

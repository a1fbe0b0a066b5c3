#pragma once
// The module loader and the music's start.
#include <cstdint>
#include <functional>

// Writes the music's part of the program image: the mixer's code at its place, and the initial
// data (song_speed 6, song_pos -1, voices not yet played, empty song tables). Called once at
// program load.
void music_initial_data();

// Loads the module into the in-memory song and resets the song state. Ends the process with
// status 6 when the file cannot be opened and 1 when the rate is invalid; prints a message and
// returns false when memory runs out or the song is empty. Failures about the file also go to
// the diagnostic channel (pc::file_refused).
bool load_module(const char* name, uint16_t rate);

// After load_module: finds the mixer's step sites, holds the voices that have not played yet
// still on a silent sample, and makes `tick` the routine the mixer calls once per tick.
void prepare_playback(std::function<void()> tick);

// Loads the module and starts the sound; ends the process on a missing file or a bad rate.
void start_music(const char* name, uint16_t rate);

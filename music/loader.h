#pragma once
// The module loader and the music's start.
#include <cstdint>

// Loads the module and starts the sound; ends the process on a missing file or a bad rate.
void start_music(const char* name, uint16_t rate);

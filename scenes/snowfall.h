#pragma once
// The snow of the landscape: flakes falling straight down over points of the height field,
// hidden behind nearer slices, left lying as dots where they land.
#include <cstdint>

#include "pc/far_ptr.h"

struct Flake {
  int16_t fx;     // column relative to the centre, -160..159
  int16_t fy;     // slice, 0..199
  int16_t fz;     // level, +1 per frame
  uint8_t under;  // screen byte saved under the dot; nothing_saved when there is none
  uint16_t off;   // screen offset of the dot
};

inline constexpr uint16_t flake_count = 200;
inline constexpr uint8_t nothing_saved = 255;  // also the snow's colour
inline constexpr uint8_t snow_colour = 255;
inline constexpr int16_t respawn_level = -60;
// Below the lowest ground no byte of the height field can meet a flake's level any more.
inline constexpr int16_t deepest_level = 255;

extern Flake flakes[flake_count];

// Each flake draws fx, fy, then a level fz in -10..29.
void start_flakes();
// A new column and slice, in that order, at level -60.
void respawn_flake(Flake& flake);
// One frame of one flake: restore what its dot covered, fall a level, land (leaving its dot,
// raising the ground there by one) or sink past the deepest level (leaving nothing), then save
// the byte at its new place and draw its dot if no nearer slice hides it.
void step_flake(Flake& flake, pc::FarPtr heights);

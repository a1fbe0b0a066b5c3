/*
 * Lets flakes fall one level per frame through a height field and draws each as a single dot in
 * screen memory. A flake carries the byte its dot covers, so a step first puts that byte back,
 * then moves, lands or respawns the flake, and last saves and draws at the new place. start_flakes
 * has to run before the first step_flake.
 */
#include "scenes/snowfall.h"

#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/landscape_geometry.h"

Flake flakes[flake_count];

namespace {

constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};

int16_t random_column() {
  return int16_t(pc::rand() % 320 - 160);
}

int16_t random_slice() {
  return int16_t(pc::rand() % 200);
}

// Sky is colour 0 and slice r colour 56 + r: only nearer slices and lying snow hide a flake.
bool shows_over(const Flake& flake, uint8_t screen_byte) {
  return flake.fy + first_slice_colour >= screen_byte;
}

uint16_t height_field_place(const Flake& flake) {
  return uint16_t(320 * flake.fy + flake.fx + 160);
}

void land(Flake& flake, pc::FarPtr heights, uint16_t place) {
  // off is still last frame's place, whose dot step_flake has just erased, so the dot is drawn
  // again to stay lying.
  if (shows_over(flake, flake.under)) screen[flake.off] = snow_colour;
  heights[place] = uint8_t(heights[place] + 1);
  respawn_flake(flake);
}

void place(Flake& flake) {
  const int16_t s = depth_scale_table[flake.fy];
  const int16_t row = level_row(flake.fz, s);
  flake.off = uint16_t(row_offset_table[row] + slice_column(flake.fx, s));
}

}  // namespace

void start_flakes() {
  for (Flake& flake : flakes) {
    flake.fx = random_column();
    flake.fy = random_slice();
    flake.fz = int16_t(pc::rand() % 40 - 10);
    flake.under = nothing_saved;
    flake.off = 0;
  }
}

void respawn_flake(Flake& flake) {
  flake.fx = random_column();
  flake.fy = random_slice();
  flake.fz = respawn_level;
}

void step_flake(Flake& flake, pc::FarPtr heights) {
  if (flake.under != nothing_saved) screen[flake.off] = flake.under;
  flake.fz = int16_t(flake.fz + 1);
  const uint16_t at = height_field_place(flake);
  // A level grows by exactly one per step, so it cannot jump over a height; negative levels match
  // no byte, and a flake respawned at -60 can land on its 60th step at the earliest.
  if (heights[at] == flake.fz)
    land(flake, heights, at);
  else if (flake.fz > deepest_level)
    respawn_flake(flake);  // it passed its ground and would fall off the bottom of the screen
  place(flake);
  flake.under = screen[flake.off];
  if (shows_over(flake, flake.under)) screen[flake.off] = snow_colour;
}

// Stand-ins for the layers that have not landed yet, so the show links and its order can run.
// Each layer deletes its part here when its real code arrives.
#include <cstdio>

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "gfx/font.h"
#include "gfx/lbm.h"
#include "pc/clib.h"
#include "scenes/closing_warp.h"
#include "scenes/credits_zoomer.h"
#include "scenes/landscape_snow.h"
#include "scenes/particle_reveal.h"
#include "scenes/picture_warp.h"

// gfx
int16_t load_lbm(const char*) {
  return -1;
}
pc::FarPtr glyph_buffer;
uint16_t font_buffer_size(uint16_t s) {
  return uint16_t(s * s * 55 + 2);
}
int16_t load_font(const char*, pc::FarPtr) {
  return -1;
}

// scenes: each stand-in takes the frames and waits for the song-position cues its scene does, so
// the show keeps its timing until the scene itself gives way to it here.
namespace {
void frames(int count) {
  for (int i = 0; i < count; ++i) wait_frame();
}
void frames_while_song_pos_at_most(int16_t pos) {
  while (int16_t(song_pos) <= pos) wait_frame();
}
void wait_while_song_pos_is(int16_t pos) {
  while (int16_t(song_pos) == pos) pc::idle();
}
}  // namespace

void credits_zoomer() {
  frames(480);
  wait_while_song_pos_is(0);
  frames(55);
  frames(480);
  wait_while_song_pos_is(1);
  frames(81);
}
void picture_warp() {
  frames_while_song_pos_at_most(5);
  frames(64);
}
void particle_reveal() {
  frames_while_song_pos_at_most(8);
  frames(65);
}
void landscape_snow() {
  while (int16_t(song_pos) < 14) wait_frame();
  frames(19);
}
void closing_warp() {
  frames_while_song_pos_at_most(17);
  frames(49);
}

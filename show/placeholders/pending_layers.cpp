// Stand-ins for the layers that have not landed yet, so the show links and its order can run.
// Each layer deletes its part here when its real code arrives.
#include <cstdio>

#include "gfx/font.h"
#include "gfx/lbm.h"
#include "music/loader.h"
#include "pc/clib.h"
#include "scenes/closing_warp.h"
#include "scenes/credits_zoomer.h"
#include "scenes/landscape_snow.h"
#include "scenes/particle_reveal.h"
#include "scenes/picture_warp.h"
#include "sound/sb_driver.h"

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

// music and sound
void start_music(const char*, uint16_t) {
  std::fprintf(stderr, "tumka: the music engine is not built yet; the show ends here\n");
}
bool sound_started() {
  return false;
}
void sound_stop() {}

// scenes
void credits_zoomer() {}
void picture_warp() {}
void particle_reveal() {}
void landscape_snow() {}
void closing_warp() {}

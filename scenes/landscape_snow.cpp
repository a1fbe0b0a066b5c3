// The landscape: "vaalee.lbm" as a height field drawn in perspective, snowed on until its cue,
// then stretched down by raising the maximum scan line frame by frame.
#include "scenes/landscape_snow.h"

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/landscape_geometry.h"
#include "scenes/snowfall.h"

namespace {

constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};
constexpr uint16_t picture_bytes = 64000;
constexpr int16_t snow_end_cue = 14;
constexpr int16_t frames_per_new_flake = 8;
constexpr uint16_t stretch_frames = 19;

// The picture, copied off the screen, becomes the height field; the screen is left black.
pc::FarPtr take_height_field() {
  const pc::FarPtr heights = pc::farmalloc(picture_bytes + 1);
  if (heights.is_null()) return heights;
  screen_off();
  load_lbm("vaalee.lbm");
  pc::far_memcpy(heights, screen, picture_bytes);
  clear_screen();
  set_dac_entry(snow_colour, 60, 60, 60);
  screen_on();
  return heights;
}

void snow(pc::FarPtr heights) {
  start_flakes();
  int16_t tick = 0, active = 0;
  while (song_pos_below(snow_end_cue)) {
    wait_frame();
    if (++tick >= frames_per_new_flake) {
      tick = 0;
      if (active < int16_t(flake_count)) ++active;
    }
    for (int16_t i = 0; i < active; ++i) step_flake(flakes[i], heights);
  }
}

void stretch() {
  for (uint16_t i = 1; i <= stretch_frames; ++i) {
    wait_frame();
    set_max_scan_line(i);
  }
}

}  // namespace

void landscape_snow() {
  fill_landscape_tables();
  set_mode13h();
  const pc::FarPtr heights = take_height_field();
  if (heights.is_null()) return;
  draw_landscape(heights);
  snow(heights);
  pc::farfree(heights);
  stretch();
}

// The closing warp: "daend.lbm" upright through the warp grid, breathing in width, rippling
// along each line, swaying line by line and bobbing as a whole; on its cue 16 colours go black.
#include "scenes/closing_warp.h"

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "gfx/trig.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "scenes/line_copier.h"
#include "scenes/warp_grid.h"
#include "scenes/warp_setup.h"

namespace {

constexpr int16_t fade_cue = 17;
constexpr int16_t first_faded_entry = 32, faded_entries = 16;
constexpr int16_t ending_frames = 49;

// The vertical ripple along a line, in 1/80 pixel after each cell.
void compute_ripple(int16_t a, int16_t (&ripple)[span_step_count]) {
  for (int16_t t = 0; t < int16_t(span_step_count); ++t)
    ripple[t] = int16_t(sin_deg(int16_t(t + a)) / 200);
}

}  // namespace

void closing_warp() {
  int16_t sin79[360], cos79[360];
  build_sin_cos_div79(sin79, cos79);
  show_warp_picture("daend.lbm");
  const pc::FarPtr picture = take_warp_picture();
  if (picture.is_null()) return;

  int16_t page = 0, done = 0, fade = 0, a = 0, c = 180;
  WarpGrid grid;
  int16_t ripple[span_step_count];
  while (done == 0) {
    if (song_pos_past(fade_cue) && fade == 0) fade = 1;
    if (key_waiting() != 0) {
      pc::getch();
      done = 1;
    }
    if (fade != 0) {
      // Not synchronised with the retrace: the entry changes wherever the beam is.
      if (fade <= faded_entries) set_dac_entry(uint16_t(first_faded_entry - 1 + fade), 0, 0, 0);
      ++fade;
      if (fade == ending_frames + 1) done = 1;
    }
    a = int16_t(a + 3);
    if (a > 359) a = int16_t(a - 360);
    c = int16_t((c + 1) % 360);
    // The grid does not rotate: angle 0 throughout, only the breathing follows a.
    compute_warp_grid(sin79[0], cos79[0], warp_xoff(sin79, a), grid);
    wait_frame();
    set_start_address(uint16_t(warp_page_bytes * page));
    page = int16_t(1 - page);
    compute_ripple(a, ripple);
    generate_grid_line_copier(grid, ripple);
    // The whole picture bobs by up to 9 rows.
    const uint16_t base = uint16_t((sin79[c] / 13) * 320 + picture.off);
    draw_warp_page(picture.seg, base, grid, cos79, c, page);
  }
  release_warp_buffers(picture);
}

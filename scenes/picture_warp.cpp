// The picture warp: "blasma.lbm" seen through a rotating, breathing grid of 80 x 50 cells,
// drawn on two pages in turn, with 64 colours cycling; it drains them to black on its cue.
#include "scenes/picture_warp.h"

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "common/vga_ports.h"
#include "gfx/trig.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "scenes/line_copier.h"
#include "scenes/warp_grid.h"
#include "scenes/warp_setup.h"

namespace {

constexpr uint16_t first_cycling_entry = 16;
constexpr uint16_t cycling_bytes = 64 * 3;
constexpr uint16_t spare_triple = cycling_bytes;
constexpr uint16_t palette_buffer_bytes = cycling_bytes + 3;
constexpr int16_t drain_cue = 5;
constexpr int16_t drain_frames = 64;

void read_cycling_colours(pc::FarPtr colours) {
  pc::outp(vga_port::dac_read_index, first_cycling_entry);
  for (uint16_t i = 0; i < cycling_bytes; ++i) colours[i] = pc::inp(vga_port::dac_data);
}

void write_cycling_colours(pc::FarPtr colours) {
  pc::outp(vga_port::dac_write_index, first_cycling_entry);
  pc::outsb(vga_port::dac_data, colours, cycling_bytes);
}

// Moves every colour one entry down, the first wrapping round to the last; while draining the
// wrapped colour turns black instead, and the drain ends after its 64th frame.
void rotate_and_drain(pc::FarPtr colours, int16_t& fade, int16_t& done) {
  pc::far_memcpy(colours + spare_triple, colours, 3);
  pc::far_memmove(colours, colours + 3, cycling_bytes - 3);
  if (fade != 0) {
    pc::far_memset(colours + spare_triple, 0, 3);
    ++fade;
    if (fade > drain_frames) done = 1;
  }
  pc::far_memcpy(colours + (cycling_bytes - 3), colours + spare_triple, 3);
}

}  // namespace

void picture_warp() {
  int16_t sin79[360], cos79[360];
  build_sin_cos_div79(sin79, cos79);
  show_warp_picture("blasma.lbm");
  // The palette buffer is the scene's own: 64 triples and the spare one used while rotating.
  const pc::FarPtr colours = pc::farmalloc(palette_buffer_bytes);
  if (colours.is_null()) return;
  read_cycling_colours(colours);
  const pc::FarPtr picture = take_warp_picture();
  if (picture.is_null()) return pc::farfree(colours);

  int16_t page = 0, done = 0, fade = 0, a = 0, c = 180;
  WarpGrid grid;
  while (done == 0) {
    if (song_pos_past(drain_cue) && fade == 0) fade = 1;
    if (key_waiting() != 0) {
      pc::getch();
      done = 1;
    }
    a = int16_t(a + 3);
    if (a > 359) a = int16_t(a - 360);
    c = int16_t((c + 2) % 360);
    compute_warp_grid(sin79[a], cos79[a], warp_xoff(sin79, a), grid);
    wait_frame();
    set_start_address(uint16_t(warp_page_bytes * page));
    write_cycling_colours(colours);
    rotate_and_drain(colours, fade, done);
    page = int16_t(1 - page);
    generate_grid_line_copier(grid);
    draw_warp_page(picture.seg, picture.off, grid, sin79, c, page);
  }
  release_warp_buffers(picture);
  pc::farfree(colours);
}

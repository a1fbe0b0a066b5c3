/*
 * Computes where 50 parallel sampling lines start in a picture for a given rotation, and draws one
 * page by running generated code once per line. For each frame the grid comes first, then the line
 * copier made from it, then the page, because draw_warp_page calls whatever routine span_code
 * holds.
 */
#include "scenes/warp_grid.h"

#include <cstdlib>

#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/cpu_stack.h"
#include "scenes/line_copier.h"

void compute_warp_grid(int16_t sin_a, int16_t cos_a, int16_t xoff, WarpGrid& grid) {
  // 16-bit arithmetic with truncating divisions; the products stay within about +-10,900.
  const int16_t yoff = int16_t(-18 - std::abs(sin_a) / 4);
  for (int k = 0; k < warp_lines; ++k) {
    const int16_t g = int16_t(2 * k - 49);
    grid.x[k] = int16_t(160 + (g * sin_a + xoff * cos_a) / 127);
    grid.y[k] = int16_t(100 + (g * cos_a - yoff * sin_a) / 152);
  }
  // Line 49's start reflected through the picture's centre.
  grid.xe = int16_t(160 - (49 * sin_a + xoff * cos_a) / 127);
  grid.ye = int16_t(100 - (49 * cos_a - yoff * sin_a) / 152);
}

int16_t warp_xoff(const int16_t* sin79, int16_t a) {
  return int16_t(-58 - sin79[a] / 6);
}

void generate_grid_line_copier(const WarpGrid& grid, const int16_t* ripple) {
  const int16_t dx = int16_t(grid.xe - grid.x[0]), dy = int16_t(grid.ye - grid.y[0]);
  generate_line_copier(grid.x[0], grid.y[0], dx, dy, ripple);
}

void draw_warp_page(uint16_t picture_seg, uint16_t base, const WarpGrid& grid, const int16_t* sway,
                    int16_t c, int16_t page) {
  pc::Regs& r = pc::cpu_registers();
  // Each call leaves DI at the next line's first cell.
  r.di = uint16_t(warp_page_bytes * page);
  for (int k = 0; k < warp_lines; ++k) {
    // The index wraps within the 360 entries: k 49 with c 350 reads entry 39.
    const uint16_t line_start = uint16_t(320 * grid.y[k] + grid.x[k] + sway[(k + c) % 360] / 2);
    push_word(r.ds);
    push_word(r.es);
    r.ax = picture_seg;
    r.si = uint16_t(base + line_start);
    r.es = pc::memory_map::video_seg;
    // String instructions must count upward, or DI would not reach the next line's first cell.
    r.flags &= uint16_t(~pc::DF);
    pc::call_far(span_code);
    r.es = pop_word();
    r.ds = pop_word();
  }
}

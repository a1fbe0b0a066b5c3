#pragma once
// The sampling grid of the warp scenes: 50 output lines of 80 cells, each line a straight run
// through the picture, and the drawing of one page from it with line_copier.
#include <cstdint>

#include "pc/far_ptr.h"

inline constexpr int warp_lines = 50;
inline constexpr uint16_t warp_page_bytes = 16000;

// Start points of the 50 lines and the end point of line 0, in picture pixels.
struct WarpGrid {
  int16_t x[warp_lines];
  int16_t y[warp_lines];
  int16_t xe, ye;
};

// sin_a and cos_a are the grid's rotation from the tables divided by 79, xoff its horizontal
// breathing; the vertical offset follows sin_a.
void compute_warp_grid(int16_t sin_a, int16_t cos_a, int16_t xoff, WarpGrid& grid);

// The breathing offset for angle a.
int16_t warp_xoff(const int16_t* sin79, int16_t a);

// Generates line_copier for the line shape that all 50 lines share (line 0's run towards the
// end point), with the optional vertical ripple.
void generate_grid_line_copier(const WarpGrid& grid, const int16_t* ripple = nullptr);

// Draws the 50 lines into the page at 16000 * page: line k starts at source offset
// base + 320 * y[k] + x[k] + sway[(k + c) mod 360] / 2 in the picture's segment.
void draw_warp_page(uint16_t picture_seg, uint16_t base, const WarpGrid& grid, const int16_t* sway,
                    int16_t c, int16_t page);

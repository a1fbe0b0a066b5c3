/*
 * Projects the height field with one scale per slice: distances 600 down to 401 give scales 136 to
 * 203, and dividing by 204 keeps even the nearest slice just under full size.
 */
#include "scenes/landscape_geometry.h"

#include "gfx/vga_helpers.h"
#include "pc/clib.h"

uint16_t row_offset_table[slice_count];
int16_t depth_scale_table[slice_count];

namespace {

constexpr int16_t lowest_level = 255;

int16_t depth_scale(int32_t n) {
  return int16_t(81600 / n);
}

int16_t scaled(int16_t v, int16_t s) {
  return int16_t(v * s / 204);
}

}  // namespace

void fill_landscape_tables() {
  for (uint16_t i = 0; i < slice_count; ++i) {
    row_offset_table[i] = uint16_t(320 * i);
    depth_scale_table[i] = depth_scale(600 - i);
  }
}

int16_t level_height(int16_t v) {
  return int16_t(64 - ((255 - v) >> 1));
}

int16_t level_row(int16_t v, int16_t s) {
  return int16_t(scaled(level_height(v), s) + 100);
}

int16_t slice_column(int16_t xi, int16_t s) {
  // Division truncates toward zero: xi = -160 at scale 136 gives -106, so column 54.
  return int16_t(scaled(xi, s) + 160);
}

void draw_landscape(pc::FarPtr heights) {
  uint16_t colour = first_slice_colour;
  // Far to near, so nearer bars paint over farther ones; the colour runs from 56 to 255.
  for (int32_t n = 600; n > 600 - slice_count; --n) {
    const uint16_t r = uint16_t(600 - n);
    const int16_t s = depth_scale(n);
    const int16_t base = level_row(lowest_level, s);
    for (int16_t xi = -160; xi < 160; ++xi) {
      const uint8_t b = heights[uint16_t(320 * r + xi + 160)];
      vertical_line(uint16_t(slice_column(xi, s)), uint16_t(base), uint16_t(level_row(b, s)),
                    colour);
    }
    ++colour;
  }
}

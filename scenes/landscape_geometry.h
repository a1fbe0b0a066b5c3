#pragma once
// The perspective of the landscape: a height field of 200 rows seen as 200 depth slices, the
// farthest (slice 0) smallest, each slice's levels mapped to screen rows by its depth scale.
#include <cstdint>

#include "pc/far_ptr.h"

inline constexpr uint16_t slice_count = 200;
inline constexpr uint16_t first_slice_colour = 56;  // slice r is drawn in colour 56 + r

extern uint16_t row_offset_table[slice_count];  // entry i = 320 * i
extern int16_t depth_scale_table[slice_count];  // entry i = 81600 / (600 - i), 136..203

void fill_landscape_tables();
// 64 - ((255 - v) >> 1), floored: 64 for the lowest level 255, -63 for level 0.
int16_t level_height(int16_t v);
// The screen row of level v on a slice of depth scale s.
int16_t level_row(int16_t v, int16_t s);
// The screen column of column xi (relative to the centre) on a slice of depth scale s.
int16_t slice_column(int16_t xi, int16_t s);
// Draws the height field's rows as slices from the farthest to the nearest, each bar from the
// slice's base row up to the level of its byte.
void draw_landscape(pc::FarPtr heights);

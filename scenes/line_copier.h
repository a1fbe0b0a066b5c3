#pragma once
// line_copier: the warp scenes' generated routine that copies one 80-cell output line from the
// picture copy, with the frame's source increments built in as immediate operands; and the key
// test both warp scenes make once per frame.
//
// Entered by a far call with AX = the picture copy's segment, SI = the line's first source byte,
// ES = A000h, DI = the destination and the direction flag clear. It loads DS from AX, copies 80
// bytes to ES:DI upward and returns far with DI advanced by 80; SI, DS and the flags change.
#include <cstdint>

#include "pc/far_ptr.h"

inline constexpr uint16_t line_copier_cells = 80;
inline constexpr uint16_t span_step_count = line_copier_cells - 1;
inline constexpr uint16_t line_copier_bytes = 399;  // 2 + 1 + 79 * 5 + 1
inline constexpr uint16_t span_code_bytes = 501;    // the buffer the scenes allocate

extern pc::FarPtr span_code;
extern int16_t span_steps[span_step_count];

// Traces one line from (x0, y0) in picture pixels, moving (dx, dy) per cell on coordinates held
// in 1/80 pixel; ripple, when given, adds ripple[t] to the vertical coordinate after cell t as
// well. Fills span_steps and writes line_copier into span_code.
void generate_line_copier(int16_t x0, int16_t y0, int16_t dx, int16_t dy,
                          const int16_t* ripple = nullptr);

// 1 when a keystroke waits in the BIOS keyboard buffer, else 0; the key stays there. Reports
// nothing while the low word of the BIOS tick count is 0.
uint16_t key_waiting();

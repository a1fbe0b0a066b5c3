#pragma once
// row_scaler: the credits' generated routine that scales one strip row onto the screen.
//
// Entered by a far call with AX = the strip's segment, SI = 160 * strip row, ES = A000h,
// DI = the row's first destination pixel and the direction flag clear. It loads DS from AX,
// writes w bytes from ES:DI upward and returns far, changing DS, SI, DI and AL.
#include <cstdint>

#include "pc/far_ptr.h"

// The longest routine, at w = 160: 4 + 160 + 160 + 1 bytes.
inline constexpr uint16_t row_scaler_max_bytes = 325;

// Writes the routine for w destination pixels (1 to 160) with the 16.16 source step per pixel
// into `code`; returns its length in bytes.
uint16_t generate_row_scaler(pc::FarPtr code, uint16_t w, uint32_t step);

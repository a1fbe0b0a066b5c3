#pragma once
// The picture loader: palette to the DAC, ByteRun1 body to A000:0000.
#include <cstdint>

// 0 on success, -1 on any failure; prints nothing.
int16_t load_lbm(const char* path);

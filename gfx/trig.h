#pragma once
// Sine and cosine by whole degree, scaled by 10000, from two constant tables.
#include <cstdint>

extern const int16_t sin_table[360];
extern const int16_t cos_table[360];

int16_t sin_deg(int16_t degrees);
int16_t cos_deg(int16_t degrees);
// Fills sine[i] = sin_deg(i) / 79, then cosine[i] = cos_deg(i) / 79, for i = 0..359.
void build_sin_cos_div79(int16_t* sine, int16_t* cosine);

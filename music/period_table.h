#pragma once
// The finetune period table: period_table[finetune_row * 36 + note].
#include <cstdint>

constexpr int notes_per_row = 36;
extern const uint16_t period_table[16 * notes_per_row];

#pragma once
// The machine's stack (SS:SP), where the scenes save registers around their calls into the
// routines they generate, as the calling code of a real-mode program does.
#include <cstdint>

void push_word(uint16_t value);
uint16_t pop_word();

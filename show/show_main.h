#pragma once
// The show's entry point: the menu, the question, and the fixed order of the scenes.
#include <cstdint>

namespace show {

// Returns the process exit status: 27 after Esc at the menu or the question, 1 when the sound
// could not be started, 0 after a complete show (the module loader ends the process itself
// when the module is missing).
int main();

// Lays the program into a fresh machine before main runs: the machine code and the initial
// values of the data segment, as a DOS loader would from the executable.
void load_program();

// The song position after which the show ends: it stops the sound once the song leaves it.
inline constexpr int16_t final_position = 18;

// The menu's rate for a key, or 0 for a key the menu ignores.
uint16_t rate_for_key(int key);

// The seven files the show and its scenes read from the current directory.
extern const char* const data_files[7];

extern const char show_menu_text[];
extern const char question_text[];

}  // namespace show

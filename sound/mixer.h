#pragma once
// The four-voice software mixer: machine code in emulated memory whose per-voice pitch steps are
// immediate operands of its own instructions, and the C++ calls around it.
#include <cstdint>

#include "pc/far_ptr.h"

// Per-period steps (16.16 sample bytes per output sample), 1024 words each on the far heap;
// allocated by the module loader, filled by build_step_tables.
extern pc::FarPtr step_int_table;
extern pc::FarPtr step_frac_table;

// Copies the mixer's machine code to its place in the program image (code_seg:0000).
void mixer_load_code();

// Fills the step tables for mix_rate. Entry 0 is a zero step: a period of 0 holds the voice.
void build_step_tables();
// Scans the first 546 bytes of the mixer for its step operands and records where they lie.
void find_step_sites();
// Writes voice v's step into the mixer's code: the integer part, then the fraction.
void set_voice_step(int v, uint16_t int_part, uint16_t frac_part);
// Mixes mix_samples samples at mix_out, running the sequencer's tick as tick_countdown runs out.
void mix_block();

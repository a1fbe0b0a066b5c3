#pragma once
// The tick sequencer: plays rows and effects, writes the voices' pitch into the mixer's code and
// advances song_pos. The mixer calls sequencer_tick every tick_samples output samples.
#include <cstdint>
#include <functional>

constexpr int voice_count = 4;

// One period of a sine of amplitude 255, shared by vibrato and tremolo.
extern const int16_t vibrato_sine[64];

// Per-voice effect state, the sequencer's own.
extern int16_t voice_period[voice_count];
extern uint16_t voice_note[voice_count];
extern int8_t voice_vol_slide[voice_count];
extern int8_t voice_period_slide[voice_count];
extern uint8_t voice_arpeggio[voice_count];
extern uint8_t voice_porta_on[voice_count];
extern uint8_t voice_porta_speed[voice_count];
extern int16_t voice_porta_target[voice_count];
extern uint8_t voice_vibrato_on[voice_count];
extern uint8_t voice_vibrato_speed[voice_count];
extern uint8_t voice_vibrato_depth[voice_count];
extern uint16_t voice_vibrato_pos[voice_count];
extern uint8_t voice_tremolo_on[voice_count];
extern uint8_t voice_tremolo_speed[voice_count];
extern uint8_t voice_tremolo_depth[voice_count];
extern uint16_t voice_tremolo_pos[voice_count];

// The position and row whose cells the last row step read (song_pos and song_row may hold a
// jump's or a break's target by the time the step returns).
extern int16_t song_played_pos;
extern uint16_t song_played_row;

// Called at the end of every row step, once the row's effects have set where the song goes
// next (song_pos, song_row, song_pattern), for a front-end that follows the song's course. The
// show never sets it. It runs inside the sound interrupt and must not touch the machine.
extern std::function<void()> row_step_observer;

// Zeroes the effect state, as the program starts.
void sequencer_initial_data();

void sequencer_tick();
// Voice v takes the step of period p. Periods outside the step tables are held to them: below 0
// as 0 (the zero step), above 1023 as 1023.
void push_period(int v, int p);

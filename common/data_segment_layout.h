#pragma once
// The one definition of the show's data segment: every variable that machine code or the sound
// interrupt shares lives here, in this order. The C++ side reads it through the typed views of
// data_segment.h; the assembler gets the same offsets from a generated include (dseg_inc).
//
// X(name, element type, element count). Word and far-pointer fields are kept word-aligned.
#define TUMKA_DATA_SEGMENT(X)                                             \
  /* show control and frame pacing */                                     \
  X(song_pos, int16_t, 1)                                                 \
  X(frame_ready, uint16_t, 1)                                             \
  X(fast_machine, uint16_t, 1)                                            \
  /* song state: the sequencer's, counted down by the mixer */            \
  X(mix_rate, uint16_t, 1)                                                \
  X(song_speed, uint16_t, 1)                                              \
  X(song_tick, uint16_t, 1)                                               \
  X(song_row, uint16_t, 1)                                                \
  X(song_pattern, uint16_t, 1)                                            \
  X(tick_samples, uint16_t, 1)                                            \
  X(tick_countdown, uint16_t, 1)                                          \
  X(tick_samples_base, uint16_t, 1)                                       \
  /* the mixer's voices and output */                                     \
  X(mix_out, pc::FarPtr, 1)                                               \
  X(mix_samples, uint16_t, 1)                                             \
  X(voice_ptr, pc::FarPtr, 4)                                             \
  X(voice_frac, uint16_t, 4)                                              \
  X(voice_end, uint16_t, 4)                                               \
  X(voice_volume, int16_t, 4)                                             \
  X(voice_instrument, uint16_t, 4)                                        \
  X(voice_active, uint8_t, 4)                                             \
  X(ins_looped, uint8_t, 31)                                              \
  X(ins_loop_start, uint16_t, 31)                                         \
  /* patch sites of the step operands, and the bridge to the sequencer */ \
  X(mixer_code_seg, uint16_t, 1)                                          \
  X(mixer_code_off, uint16_t, 1)                                          \
  X(step_frac_site, uint16_t, 4)                                          \
  X(step_int_site, uint16_t, 4)                                           \
  X(sequencer_entry, pc::FarPtr, 1)

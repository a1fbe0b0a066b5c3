#pragma once
// The in-memory song, as the loader leaves it for the sequencer. The instrument fields the mixer
// reads (ins_looped, ins_loop_start) live in the data segment instead.
#include <cstdint>

#include "pc/far_ptr.h"

constexpr int max_instruments = 31;
constexpr int order_slots = 128;
constexpr int pattern_slots = 64;
constexpr int pattern_bytes = 1024;

// A converted cell: instrument 0 (none) or 1-31, note 0 (none) or 1-36, effect, parameter.
struct PatternCell {
  uint8_t instrument, note, effect, parameter;
};

extern uint16_t instrument_count;
extern uint16_t ins_length[max_instruments];  // where playing ends, in bytes
extern uint16_t ins_loop_length[max_instruments];
extern uint8_t ins_finetune[max_instruments];
extern uint8_t ins_volume[max_instruments];
extern uint16_t ins_sample_seg[max_instruments];  // sample data at offset 0; 0 = no data

extern uint8_t song_length;
extern uint8_t order_list[order_slots];
extern uint8_t pattern_count;
extern pc::FarPtr patterns[pattern_slots];  // null where no pattern was loaded

// 16 zero bytes at offset 0 of their own segment: where a voice that has no sample reads.
extern uint16_t silence_seg;

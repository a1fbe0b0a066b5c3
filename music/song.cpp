/*
 * One song at a time lives in these globals: load_module overwrites them and the sequencer plays
 * from them.
 */
#include "music/song.h"

uint16_t instrument_count;
uint16_t ins_length[max_instruments];
uint16_t ins_loop_length[max_instruments];
uint8_t ins_finetune[max_instruments];
uint8_t ins_volume[max_instruments];
uint16_t ins_sample_seg[max_instruments];

uint8_t song_length;
uint8_t order_list[order_slots];
uint8_t pattern_count;
pc::FarPtr patterns[pattern_slots];

uint16_t silence_seg;

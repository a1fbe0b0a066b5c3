#include "music/loader.h"

#include <algorithm>
#include <array>

#include "common/data_segment.h"
#include "music/period_table.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "pc/clib.h"
#include "sound/mixer.h"
#include "sound/sb_driver.h"

namespace {

constexpr int32_t tag_offset = 1080;
constexpr uint16_t title_bytes = 20;
constexpr uint16_t header_bytes = 30;
constexpr uint16_t header_block_bytes = 931;
constexpr uint16_t step_table_bytes = 2048;
constexpr uint16_t silence_bytes = 16;
constexpr uint16_t realign_bytes = 16;  // room to move a block's start to a paragraph boundary
// The process's status when the module is missing or the rate invalid: a failure, not success.
constexpr int missing_module_status = 6;
constexpr int invalid_rate_status = 1;

// The loader's console message, and the same failure told to the front-end about the file.
void refuse(const char* name, const char* message, const char* reason) {
  pc::cputs(message);
  pc::file_refused(name, reason);
}

uint16_t be_word(pc::FarPtr p) {
  return uint16_t(pc::peekb(p) << 8 | pc::peekb(p + 1));
}

uint8_t lower(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c;
}

// The tag read as a string of at most 4 characters, compared without regard to case.
bool tag_is(pc::FarPtr tag, const char* name) {
  for (uint16_t i = 0; i < 4; ++i) {
    const uint8_t c = pc::peekb(tag + i);
    if (lower(c) != lower(uint8_t(name[i]))) return false;
    if (c == 0) return true;
  }
  return true;
}

// The first paragraph wholly inside a block: there, offset 0 is the block's data.
uint16_t aligned_seg(pc::FarPtr block) {
  return uint16_t(pc::normalized(block).seg + 1);
}

void read_headers(pc::FarPtr headers) {
  for (uint16_t i = 0; i < instrument_count; ++i) {
    const pc::FarPtr h = headers + uint16_t(i * header_bytes);
    ins_length[i] = uint16_t(be_word(h + 22) * 2);
    ins_finetune[i] = pc::peekb(h + 24);
    ins_volume[i] = std::min<uint8_t>(pc::peekb(h + 25), 64);
    ins_loop_start[i] = uint16_t(be_word(h + 26) * 2);
    ins_loop_length[i] = uint16_t(be_word(h + 28) * 2);
  }
}

// Patterns past the 64 slots are read into a scratch block and dropped, so that the samples
// after them are still found where they lie.
bool read_patterns(const char* name, int handle, int patterns_in_file) {
  pc::FarPtr scratch;
  for (int p = 0; p < patterns_in_file; ++p) {
    pc::FarPtr block;
    if (p < pattern_slots) {
      block = patterns[p] = pc::farmalloc(pattern_bytes);
    } else {
      if (scratch.is_null()) scratch = pc::farmalloc(pattern_bytes);
      block = scratch;
    }
    if (block.is_null()) {
      refuse(name, "Out of memory while loading patterns!\n", "no memory left for its patterns");
      return false;
    }
    pc::read(handle, block, pattern_bytes);
  }
  pc::farfree(scratch);
  return true;
}

bool read_samples(const char* name, int handle) {
  for (uint16_t i = 0; i < instrument_count; ++i) {
    // The sum is taken in 32 bits: a sample near 64 KiB must not get a block of a few bytes.
    const pc::FarPtr block = pc::farmalloc(uint32_t(ins_length[i]) + realign_bytes);
    if (block.is_null()) {
      refuse(name, "Out of memory while loading samples!\n", "no memory left for its samples");
      return false;
    }
    if (ins_length[i] == 0) continue;
    ins_sample_seg[i] = aligned_seg(block);
    pc::read(handle, {0, ins_sample_seg[i]}, ins_length[i]);
  }
  return true;
}

// A loop of at least 3 bytes ends playing at its end. A loop reaching past the sample data is cut
// at the data's end, and one that starts at or past it does not loop.
void apply_loop_rule() {
  for (int i = 0; i < max_instruments; ++i) {
    const uint16_t sample_length = ins_length[i];
    const uint32_t loop_end = uint32_t(ins_loop_start[i]) + ins_loop_length[i];
    const bool loops = ins_loop_length[i] >= 3 && ins_loop_start[i] < sample_length;
    ins_looped[i] = loops ? 1 : 0;
    if (loops) ins_length[i] = uint16_t(std::min<uint32_t>(loop_end, sample_length));
  }
}

bool allocate_playback_tables(const char* name) {
  step_int_table = pc::farmalloc(step_table_bytes);
  step_frac_table = pc::farmalloc(step_table_bytes);
  const pc::FarPtr silence = pc::farmalloc(silence_bytes + realign_bytes);
  if (step_int_table.is_null() || step_frac_table.is_null() || silence.is_null()) {
    refuse(name, "Not enough memory!\n", "no memory left for the step tables");
    return false;
  }
  silence_seg = aligned_seg(silence);
  pc::far_memset({0, silence_seg}, 0, silence_bytes);
  build_step_tables();
  return true;
}

// The note (from 1) of a cell's 12-bit period in the table's first row, 0 for one it lacks.
uint8_t note_of_period(uint16_t period) {
  static const std::array<uint8_t, 0x1000> notes = [] {
    std::array<uint8_t, 0x1000> of_period{};
    for (int n = notes_per_row; n-- > 0;) of_period[period_table[n]] = uint8_t(n + 1);
    return of_period;
  }();
  return notes[period & 0xFFF];
}

// A cell as the sequencer reads it: the instrument's number in byte 0, the note's number in
// byte 1 (from 1; 0 for none), the effect in byte 2 (its parameter, byte 3, stays).
void convert_cell(uint8_t* cell) {
  const uint16_t period = uint16_t((cell[0] & 0x0F) << 8 | cell[1]);
  const uint8_t b2 = cell[2];
  cell[0] = uint8_t((cell[0] & 0x10) + (b2 >> 4));
  cell[1] = note_of_period(period);
  cell[2] = uint8_t(b2 & 0x0F);
}

void convert_pattern(pc::FarPtr pattern) {
  pc::far_rewrite(pattern, pattern_bytes / 4, 4, 3, convert_cell);
}

void reset_song_state() {
  tick_countdown = 1;
  song_tick = 5;
  song_row = 63;
  song_pos = -1;
  song_pattern = 0;
  for (int v = 0; v < 4; ++v) {
    voice_instrument[v] = 255;
    voice_volume[v] = 0;
    voice_end[v] = 0xFFFF;
  }
  tick_samples_base = tick_samples;
}

}  // namespace

void music_initial_data() {
  mixer_load_code();
  song_speed = 6;
  song_pos = -1;
  for (int v = 0; v < 4; ++v) {
    voice_instrument[v] = 255;
    voice_end[v] = 0xFFFF;
  }
  instrument_count = 0;
  std::fill_n(ins_length, max_instruments, 0);
  std::fill_n(ins_loop_length, max_instruments, 0);
  std::fill_n(ins_finetune, max_instruments, 0);
  std::fill_n(ins_volume, max_instruments, 0);
  std::fill_n(ins_sample_seg, max_instruments, 0);
  song_length = 0;
  std::fill_n(order_list, order_slots, 0);
  pattern_count = 0;
  std::fill_n(patterns, pattern_slots, pc::FarPtr{});
  silence_seg = 0;
  step_int_table = step_frac_table = {};
  sequencer_initial_data();
}

bool load_module(const char* name, uint16_t rate) {
  const int handle = pc::open_read(name);
  if (handle < 0) pc::exit(missing_module_status);
  mix_rate = rate;
  if (rate < 4096 || rate >= 22528) {
    pc::cputs("Invalid rate!\n");
    pc::exit(invalid_rate_status);
  }
  tick_samples = uint16_t(rate / 50);

  // The header block also takes the layout tag, before the headers are read into it.
  const pc::FarPtr headers = pc::farmalloc(header_block_bytes);
  if (headers.is_null()) {
    refuse(name, "Not enough memory!\n", "no memory left for its headers");
    return false;
  }
  pc::far_memset(headers, 0, 5);
  pc::lseek(handle, tag_offset);
  pc::read(handle, headers, 4);
  instrument_count = tag_is(headers, "M.K.") || tag_is(headers, "FLT4") ? 31 : 15;

  pc::lseek(handle, 0);
  pc::read(handle, headers, title_bytes);
  pc::read(handle, headers, uint16_t(instrument_count * header_bytes));
  read_headers(headers);
  // The song length, a byte dropped, the order list and (31 instruments) the tag, in sequence;
  // the header block, read out already, holds them on the way.
  pc::read(handle, headers, 2);
  song_length = pc::peekb(headers);
  pc::read(handle, headers, order_slots);
  int highest = 0;
  for (uint16_t p = 0; p < order_slots; ++p) {
    order_list[p] = pc::peekb(headers + p);
    highest = std::max<int>(highest, order_list[p]);
  }
  if (instrument_count == 31) pc::read(handle, headers, 4);
  pattern_count = uint8_t(highest + 1);

  if (!read_patterns(name, handle, highest + 1) || !read_samples(name, handle)) return false;
  pc::close(handle);
  apply_loop_rule();
  if (!allocate_playback_tables(name)) return false;
  for (int p = 0; p < std::min<int>(highest + 1, pattern_slots); ++p) convert_pattern(patterns[p]);
  if (song_length == 0) {
    refuse(name, "Heh! A bit odd MOD!\n", "its song is empty (song length 0)");
    return false;
  }
  reset_song_state();
  return true;
}

void prepare_playback(std::function<void()> tick) {
  find_step_sites();
  for (int v = 0; v < 4; ++v) {
    voice_ptr[v] = pc::FarPtr{0, silence_seg};
    voice_frac[v] = 0;
    set_voice_step(v, 0, 0);
  }
  sequencer_entry = pc::native_entry(std::move(tick), pc::EntryReturn::far_return);
}

void start_music(const char* name, uint16_t rate) {
  if (!load_module(name, rate)) return;
  prepare_playback(sequencer_tick);
  sound_start();
}

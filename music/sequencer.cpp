#include "music/sequencer.h"

#include <algorithm>

#include "common/data_segment.h"
#include "music/period_table.h"
#include "music/song.h"
#include "pc/clib.h"
#include "sound/mixer.h"

// clang-format off
const int16_t vibrato_sine[64] = {
       0,   24,   49,   74,   97,  120,  141,  161,  180,  197,  212,  224,  235,  244,  250,  253,
     255,  253,  250,  244,  235,  224,  212,  197,  180,  161,  141,  120,   97,   74,   49,   24,
       0,  -24,  -49,  -74,  -97, -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120,  -97,  -74,  -49,  -24,
};
// clang-format on

int16_t voice_period[voice_count];
uint16_t voice_note[voice_count];
int8_t voice_vol_slide[voice_count];
int8_t voice_period_slide[voice_count];
uint8_t voice_arpeggio[voice_count];
uint8_t voice_porta_on[voice_count];
uint8_t voice_porta_speed[voice_count];
int16_t voice_porta_target[voice_count];
uint8_t voice_vibrato_on[voice_count];
uint8_t voice_vibrato_speed[voice_count];
uint8_t voice_vibrato_depth[voice_count];
uint16_t voice_vibrato_pos[voice_count];
uint8_t voice_tremolo_on[voice_count];
uint8_t voice_tremolo_speed[voice_count];
uint8_t voice_tremolo_depth[voice_count];
uint16_t voice_tremolo_pos[voice_count];
int16_t song_played_pos;
uint16_t song_played_row;
std::function<void()> row_step_observer;

namespace {

constexpr int lowest_slide_period = 113, highest_slide_period = 856;
constexpr int porta_floor = 108;

bool has_instrument(int v) {
  return voice_instrument[v] < max_instruments;
}

// The finetune row: a finetune byte names its row by its low nibble, so any byte finds one.
int finetune_row(int v) {
  return ins_finetune[voice_instrument[v]] & 0x0F;
}

// The period of a note of the voice's instrument; a note past the row's highest stays at it.
int instrument_period(int v, int note) {
  return period_table[finetune_row(v) * notes_per_row + std::min(note, notes_per_row - 1)];
}

int8_t volume_slide_of(uint8_t x) {
  const int hi = x >> 4, lo = x & 0x0F;
  if (lo != 0 && hi == 0) return int8_t(-lo);
  return int8_t(hi);
}

// The state the mixer gives a finished sample: no sound, step 0, at offset 0 of its segment.
void silence_voice(int v) {
  voice_ptr[v] = pc::FarPtr{0, pc::FarPtr(voice_ptr[v]).seg};
  voice_volume[v] = 0;
  voice_active[v] = 0;
  voice_end[v] = 0xFFFF;
  set_voice_step(v, 0, 0);
}

void set_offset(int v, uint16_t offset) {
  voice_ptr[v] = pc::FarPtr{offset, pc::FarPtr(voice_ptr[v]).seg};
}

void end_of_song() {
  for (int v = 0; v < voice_count; ++v) {
    voice_active[v] = 0;
    voice_volume[v] = 0;
    set_voice_step(v, 0, 0);
    voice_end[v] = 0xFFFF;
  }
  song_pos = 0;
}

void advance_row() {
  song_tick = 0;
  ++song_row;
  if (song_row <= 63) return;
  song_row -= 64;
  ++song_pos;
  // The song ends where it reaches its length. A jump past the length plays the order list on
  // from there, unused slots too, and ends the song past the last slot.
  if (song_pos == song_length || song_pos >= order_slots) end_of_song();
  song_pattern = order_list[song_pos];
}

PatternCell cell_of(int v) {
  const uint16_t pattern = song_pattern;
  if (pattern >= pattern_slots || patterns[pattern].is_null()) return {};
  const pc::FarPtr at = patterns[pattern] + uint16_t(song_row * 16 + v * 4);
  return {pc::peekb(at), pc::peekb(at + 1), pc::peekb(at + 2), pc::peekb(at + 3)};
}

void start_note(int v, const PatternCell& cell) {
  voice_note[v] = uint16_t(cell.note - 1);
  voice_frac[v] = 0;
  set_offset(v, 0);
  if (cell.instrument != 0) {
    const int i = cell.instrument - 1;
    voice_active[v] = 1;
    voice_instrument[v] = uint16_t(i);
    voice_end[v] = ins_length[i];
    voice_ptr[v] = pc::FarPtr{0, ins_sample_seg[i]};
  } else if (has_instrument(v)) {
    voice_active[v] = 1;
    voice_end[v] = ins_length[voice_instrument[v]];
  } else {
    return;
  }
  voice_period[v] = int16_t(instrument_period(v, voice_note[v]));
  push_period(v, voice_period[v]);
  if (ins_sample_seg[voice_instrument[v]] == 0) {
    // No sample data: the voice reads the silent sample instead of segment 0.
    voice_ptr[v] = pc::FarPtr{0, silence_seg};
    silence_voice(v);
  }
}

// Effect 9, on a voice that plays: a start at or past the end takes the mixer's end rule at
// once, so no byte past the sample is read: a looped voice goes to its loop start, any other goes
// silent. A silent voice stays at offset 0 of its sample.
void sample_offset(int v, uint8_t x) {
  if (voice_active[v] != 1) return;
  const uint16_t offset = uint16_t(x * 256);
  if (offset < uint16_t(voice_end[v])) return set_offset(v, offset);
  if (has_instrument(v) && ins_looped[voice_instrument[v]])
    return set_offset(v, ins_loop_start[voice_instrument[v]]);
  silence_voice(v);
}

void set_volume_if_active(int v, int volume) {
  if (voice_active[v] == 1) voice_volume[v] = int16_t(std::clamp(volume, 0, 64));
}

// A silent voice keeps step 0: given a step it would walk off its sample with nothing to stop it.
void fine_slide(int v, int period) {
  if (voice_active[v] == 1) push_period(v, period);
}

void extended_effect(int v, uint8_t x) {
  const int lo = x & 0x0F;
  switch (x >> 4) {
    case 0x1:
      return fine_slide(v, voice_period[v] - lo);
    case 0x2:
      return fine_slide(v, voice_period[v] + lo);
    case 0xA:
      return set_volume_if_active(v, int16_t(voice_volume[v]) + lo);
    case 0xB:
      return set_volume_if_active(v, int16_t(voice_volume[v]) - lo);
    default:
      return;
  }
}

void speed_or_tempo(uint8_t x) {
  if (x == 0) {
    song_pos = int16_t(song_length - 1);
  } else if (x <= 32) {
    song_speed = x;
  } else {
    const uint16_t samples = uint16_t(uint16_t(tick_samples_base * 125) / x);
    tick_samples = samples;
    tick_countdown = samples;
  }
}

// A break to a row past the pattern's last goes to row 0 of the next position.
void pattern_break(uint8_t x) {
  const int row = (x >> 4) * 10 + (x & 0x0F);
  song_row = uint16_t((row > 63 ? 0 : row) + 63);
}

void row_effect(int v, uint8_t e, uint8_t x) {
  const uint8_t hi = x >> 4, lo = x & 0x0F;
  switch (e) {
    case 0x0:
      voice_arpeggio[v] = x;
      break;
    case 0x1:
      voice_period_slide[v] = int8_t(x);
      break;
    case 0x2:
      voice_period_slide[v] = int8_t(-x);
      break;
    case 0x3:
      voice_porta_on[v] = 1;
      if (x != 0) voice_porta_speed[v] = x;
      break;
    case 0x4:
      voice_vibrato_on[v] = 1;
      if (hi != 0) voice_vibrato_speed[v] = hi;
      if (lo != 0) voice_vibrato_depth[v] = lo;
      break;
    case 0x7:
      voice_tremolo_on[v] = 1;
      if (hi != 0) voice_tremolo_speed[v] = hi;
      if (lo != 0) voice_tremolo_depth[v] = lo;
      break;
    case 0x9:
      sample_offset(v, x);
      break;
    case 0xA:
      voice_vol_slide[v] = volume_slide_of(x);
      break;
    case 0xB:
      song_row = 63;
      song_pos = int16_t(x - 1);
      break;
    case 0xC:
      set_volume_if_active(v, x);
      break;
    case 0xD:
      pattern_break(x);
      break;
    case 0xE:
      extended_effect(v, x);
      break;
    case 0xF:
      speed_or_tempo(x);
      break;
    default:
      break;
  }
}

void play_cell(int v, PatternCell cell) {
  voice_vol_slide[v] = 0;
  voice_period_slide[v] = 0;
  if (cell.effect == 5 || cell.effect == 6) {
    // The slide, and the portamento or vibrato going on at its last speed and depth.
    voice_vol_slide[v] = volume_slide_of(cell.parameter);
    cell.effect = uint8_t(cell.effect - 2);
    cell.parameter = 0;
  }
  if (cell.note != 0 && cell.effect == 3)
    voice_porta_target[v] = int16_t(period_table[cell.note - 1]);
  else if (cell.note != 0)
    start_note(v, cell);
  if (cell.instrument != 0 && voice_active[v] == 1)
    voice_volume[v] = ins_volume[cell.instrument - 1];
  if (cell.effect != 0 || cell.parameter != 0) row_effect(v, cell.effect, cell.parameter);
}

void row_step() {
  advance_row();
  song_played_pos = song_pos;
  song_played_row = song_row;
  PatternCell cells[voice_count];
  for (int v = 0; v < voice_count; ++v) cells[v] = cell_of(v);
  for (int v = 0; v < voice_count; ++v) {
    voice_arpeggio[v] = 0;
    voice_vibrato_on[v] = 0;
    voice_tremolo_on[v] = 0;
    voice_porta_on[v] = 0;
  }
  for (int v = 0; v < voice_count; ++v) play_cell(v, cells[v]);
  if (row_step_observer) row_step_observer();
}

// Returns false when the volume fell below 0, which ends the voice's effects for this tick.
bool volume_slide(int v) {
  if (voice_vol_slide[v] == 0) return true;
  const int t = int16_t(voice_volume[v]) + voice_vol_slide[v];
  voice_volume[v] = int16_t(std::clamp(t, 0, 64));
  return t >= 0;
}

void tone_portamento(int v) {
  int period = voice_period[v];
  const int target = voice_porta_target[v];
  if (target < period) {
    period = std::max(period - voice_porta_speed[v], target);
    if (period < porta_floor) {
      period = target;
      voice_porta_on[v] = 0;
    }
  } else {
    period += voice_porta_speed[v];
    if (period > target) {
      period = target;
      voice_porta_on[v] = 0;
    }
  }
  voice_period[v] = int16_t(period);
  push_period(v, period);
}

int wave_offset(uint16_t& pos, uint8_t speed, uint8_t depth, int divisor) {
  pos = uint16_t((pos + speed) & 63);
  return vibrato_sine[pos] * depth / divisor;
}

void tick_effects_of(int v) {
  if (!volume_slide(v)) return;
  if (voice_porta_on[v]) {
    tone_portamento(v);
  } else if (voice_vibrato_on[v]) {
    const int d =
        wave_offset(voice_vibrato_pos[v], voice_vibrato_speed[v], voice_vibrato_depth[v], 128);
    push_period(v, voice_period[v] + d);
  } else if (voice_tremolo_on[v]) {
    const int d =
        wave_offset(voice_tremolo_pos[v], voice_tremolo_speed[v], voice_tremolo_depth[v], 64);
    voice_volume[v] = int16_t(std::clamp(ins_volume[voice_instrument[v]] + d, 0, 64));
  } else if (voice_period_slide[v] != 0) {
    voice_period[v] = int16_t(std::clamp(voice_period[v] - voice_period_slide[v],
                                         lowest_slide_period, highest_slide_period));
    push_period(v, voice_period[v]);
  } else if (voice_arpeggio[v] != 0) {
    const int step = song_tick % 3;
    const int shift = step == 1 ? voice_arpeggio[v] >> 4 : voice_arpeggio[v] & 0x0F;
    push_period(v, step == 0 ? voice_period[v] : instrument_period(v, voice_note[v] + shift));
  }
}

}  // namespace

void sequencer_initial_data() {
  for (int v = 0; v < voice_count; ++v) {
    voice_period[v] = 0;
    voice_note[v] = 0;
    voice_vol_slide[v] = voice_period_slide[v] = 0;
    voice_arpeggio[v] = voice_porta_on[v] = voice_porta_speed[v] = 0;
    voice_porta_target[v] = 0;
    voice_vibrato_on[v] = voice_vibrato_speed[v] = voice_vibrato_depth[v] = 0;
    voice_vibrato_pos[v] = 0;
    voice_tremolo_on[v] = voice_tremolo_speed[v] = voice_tremolo_depth[v] = 0;
    voice_tremolo_pos[v] = 0;
  }
  song_played_pos = -1;
  song_played_row = 0;
}

void push_period(int v, int p) {
  const uint16_t index = uint16_t(std::clamp(p, 0, 1023));
  set_voice_step(v, pc::peekw(step_int_table + uint16_t(index * 2)),
                 pc::peekw(step_frac_table + uint16_t(index * 2)));
}

void sequencer_tick() {
  tick_countdown = tick_samples;
  ++song_tick;
  if (song_tick == song_speed) {
    row_step();
  } else {
    for (int v = 0; v < voice_count; ++v)
      if (voice_active[v] == 1) tick_effects_of(v);
  }
}

/*
 * Sets the pitch of four voices by patching step values into the mixer's machine code, and runs
 * that code to mix a block. The code is loaded first, then find_step_sites locates the operands
 * and records the entry address that set_voice_step and mix_block use. The step tables turn a
 * period into such a step for the current mix_rate.
 */
#include "sound/mixer.h"

#include <cstddef>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/memory_map.h"

extern const uint8_t mixer_image[];
extern const size_t mixer_image_size;

pc::FarPtr step_int_table;
pc::FarPtr step_frac_table;

namespace {

constexpr uint32_t period_clock = 3546836;
constexpr uint16_t frac_marker = 666;
constexpr uint16_t int_marker = 1638;
constexpr uint16_t scan_window = 546;

constexpr pc::FarPtr mixer_entry{0, pc::memory_map::code_seg};

pc::FarPtr table_entry(pc::FarPtr table, uint16_t index) {
  return table + uint16_t(index * 2);
}

}  // namespace

void mixer_load_code() {
  pc::load_image(mixer_entry, mixer_image, mixer_image_size);
}

void build_step_tables() {
  const uint32_t rate = mix_rate;
  pc::pokew(table_entry(step_int_table, 0), 0);
  pc::pokew(table_entry(step_frac_table, 0), 0);
  for (uint32_t p = 1; p < 1024; ++p) {
    const uint32_t q = period_clock / p;
    const uint32_t a = (q & 0xFFFF) << 16;  // only the low word of q takes part
    // A 16.16 quotient: at rate 8000, period 428 gives q = 8287 and s = 67887, stored as integer
    // part 1 and fraction 2351.
    const uint32_t s = a / rate;
    pc::pokew(table_entry(step_int_table, uint16_t(p)), uint16_t(s >> 16));
    pc::pokew(table_entry(step_frac_table, uint16_t(p)), uint16_t(s));
  }
}

void find_step_sites() {
  mixer_code_seg = mixer_entry.seg;
  mixer_code_off = mixer_entry.off;
  const pc::FarPtr code{mixer_code_off, mixer_code_seg};
  int k = 0;
  for (uint16_t i = 0; i < scan_window; ++i) {
    // The scan moves by single bytes because an operand can start at an odd offset.
    const uint16_t w = pc::peekw(code + i);
    if (w == frac_marker && k < 4) step_frac_site[k++] = uint16_t(code.off + i);
    // A fraction marker opens the next voice and the integer marker after it belongs to the same
    // one, hence k - 1.
    if (w == int_marker && k > 0) step_int_site[k - 1] = uint16_t(code.off + i);
  }
}

// v is 0 to 3. This overwrites the markers, so scanning again needs mixer_load_code first.
void set_voice_step(int v, uint16_t int_part, uint16_t frac_part) {
  pc::pokew({step_int_site[v], mixer_code_seg}, int_part);
  pc::pokew({step_frac_site[v], mixer_code_seg}, frac_part);
}

void mix_block() {
  // The mixer keeps every register it uses; the saved set also brings back CS:IP and SS:SP of a
  // caller that is itself inside interpreted code (the sound interrupt).
  pc::Regs& regs = pc::cpu_registers();
  const pc::Regs saved = regs;
  pc::call_far({mixer_code_off, mixer_code_seg});
  regs = saved;
}

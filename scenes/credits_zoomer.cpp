// The credits: six words zoomed one at a time over the title picture, in two groups of three,
// each group wiped away by scrolling the screen to the left.
#include "scenes/credits_zoomer.h"

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "gfx/font.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/cpu_stack.h"
#include "scenes/fixed_16_16.h"
#include "scenes/row_scaler.h"

namespace {

constexpr uint16_t strip_bytes = 36 * 160;
constexpr uint16_t strip_row_bytes = 160;
constexpr uint16_t code_buffer_bytes = 2048;
constexpr uint16_t screen_pitch = 320;
constexpr uint16_t box_width = 160, box_height = 32;

struct Credit {
  const char* word;
  int16_t x0, y0;
};

constexpr Credit first_group[] = {{"TUMKA", 50, 34}, {"BAI  ", 50, 84}, {"VELK ", 50, 134}};
constexpr Credit second_group[] = {{"MUSIK", 30, 34}, {"BAI  ", 30, 84}, {"TUL  ", 30, 134}};

// One far call of row_scaler, with ES, DS, DI and SI saved on the machine's stack around it.
void scale_row(pc::FarPtr code, uint16_t source, uint16_t destination) {
  pc::Regs& r = pc::cpu_registers();
  push_word(r.es);
  push_word(r.ds);
  push_word(r.di);
  push_word(r.si);
  r.ax = text_strip.seg;
  r.si = source;
  r.es = pc::memory_map::video_seg;
  r.di = destination;
  r.flags &= uint16_t(~pc::DF);
  pc::call_far(code);
  r.si = pop_word();
  r.di = pop_word();
  r.ds = pop_word();
  r.es = pop_word();
}

// Screen rows y0 to y1, each from the strip row the vertical accumulator has reached.
void draw_box(pc::FarPtr code, const Credit& credit, int16_t y1, uint32_t vertical_step) {
  Fixed16_16 strip_row;
  for (int16_t y = credit.y0; y <= y1; ++y) {
    scale_row(code, uint16_t(strip_row_bytes * strip_row.whole),
              uint16_t(y * screen_pitch + credit.x0));
    strip_row.add(vertical_step);
  }
}

// 160 frames: the box grows one pixel wider per frame and one row taller every other frame.
void zoom_word(pc::FarPtr code, const Credit& credit) {
  lay_out_word(credit.word);
  int16_t y1 = credit.y0;
  for (int16_t x1 = int16_t(credit.x0 + 1); x1 <= credit.x0 + box_width; ++x1) {
    if ((x1 & 1) && y1 < credit.y0 + box_height) ++y1;
    const uint16_t w = uint16_t(x1 - credit.x0), h = uint16_t(y1 - credit.y0);
    const uint32_t horizontal_step = 0xA00000u / w, vertical_step = 0x200000u / h;
    generate_row_scaler(code, w, horizontal_step);
    wait_frame();
    draw_box(code, credit, y1, vertical_step);
  }
}

void zoom_group(pc::FarPtr code, const Credit (&group)[3]) {
  for (const Credit& credit : group) zoom_word(code, credit);
}

// Start address k shows the screen from linear offset 4k: each frame scrolls four pixels left
// and blanks the four columns that have just reached the left edge.
void wipe(uint16_t first, uint16_t last) {
  for (uint16_t k = first; k <= last; ++k) {
    wait_frame();
    set_start_address(k);
    for (uint16_t y = 0; y < 200; ++y) {
      const pc::FarPtr columns{uint16_t(y * screen_pitch + 4 * k), pc::memory_map::video_seg};
      pc::pokew(columns, 0);
      pc::pokew(columns + 2, 0);
    }
  }
}

}  // namespace

void credits_zoomer() {
  // The strip starts on the paragraph after the block's start, so a segment alone addresses it.
  const pc::FarPtr strip_block = pc::farmalloc(strip_bytes + 16);
  if (strip_block.is_null()) return;
  const pc::FarPtr code = pc::farmalloc(code_buffer_bytes);
  if (code.is_null()) {
    pc::farfree(strip_block);
    return;
  }
  text_strip = pc::FarPtr{0, uint16_t(pc::normalized(strip_block).seg + 1)};

  zoom_group(code, first_group);
  wait_while_song_pos_is(0);
  wipe(0, 54);
  zoom_group(code, second_group);
  wait_while_song_pos_is(1);
  wipe(54, 134);

  pc::farfree(strip_block);
  pc::farfree(code);
}

/*
 * Turns a traced line into straight-line machine code: one movsb per cell, with an add to SI
 * between cells that carries the distance to the next source byte. The code and its steps are
 * rebuilt by each call, so span_code must already point to a large enough buffer.
 */
#include "scenes/line_copier.h"

#include "pc/clib.h"

pc::FarPtr span_code;
int16_t span_steps[span_step_count];

namespace {

constexpr uint8_t mov_ds_ax[] = {0x8E, 0xD8};
constexpr uint8_t movsb = 0xA4, retf = 0xCB;
constexpr uint8_t add_si_imm16[] = {0x81, 0xC6};

constexpr uint16_t picture_pitch = 320;

// BIOS data area words, by absolute address.
constexpr pc::FarPtr bios_tick_low{0x046C, 0};
constexpr pc::FarPtr bios_kbd_head{0x041A, 0};
constexpr pc::FarPtr bios_kbd_tail{0x041C, 0};

// The picture offset of a point whose coordinates are held in 1/80 pixel.
uint16_t source_offset(uint16_t x, uint16_t y) {
  return uint16_t(picture_pitch * (y / 80) + x / 80);
}

}  // namespace

void generate_line_copier(int16_t x0, int16_t y0, int16_t dx, int16_t dy, const int16_t* ripple) {
  uint8_t routine[line_copier_bytes];
  uint16_t at = 0;
  auto emit = [&](uint8_t byte) { routine[at++] = byte; };
  emit(mov_ds_ax[0]);
  emit(mov_ds_ax[1]);
  emit(movsb);
  uint16_t x = uint16_t(80 * x0), y = uint16_t(80 * y0);
  uint16_t previous = 0;
  for (uint16_t t = 0; t < span_step_count; ++t) {
    // The first step, -1, undoes the movsb, so cells 0 and 1 show the same pixel. Later, one pixel
    // right gives 0 and one row down gives 319.
    const uint16_t p = source_offset(x, y);
    // Each movsb has already moved SI on by one byte.
    span_steps[t] = t == 0 ? int16_t(-1) : int16_t(p - previous - 1);
    previous = p;
    x = uint16_t(x + dx);
    // The ripple accumulates in y, shifting all later cells too.
    y = uint16_t(y + dy + (ripple ? ripple[t] : 0));
    emit(add_si_imm16[0]);
    emit(add_si_imm16[1]);
    // Low byte first, as the immediate is stored; negative steps work because SI wraps at 16 bits.
    emit(uint8_t(span_steps[t]));
    emit(uint8_t(uint16_t(span_steps[t]) >> 8));
    emit(movsb);
  }
  emit(retf);
  pc::far_memcpy(span_code, routine, at);
}

uint16_t key_waiting() {
  if (pc::peekw(bios_tick_low) == 0) return 0;
  const uint16_t head = pc::peekw(bios_kbd_head);
  const uint16_t tail = pc::peekw(bios_kbd_tail);
  return tail != head ? 1 : 0;
}

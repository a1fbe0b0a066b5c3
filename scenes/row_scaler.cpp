#include "scenes/row_scaler.h"

#include "pc/clib.h"
#include "scenes/fixed_16_16.h"

namespace {

constexpr uint8_t mov_ds_ax[] = {0x8E, 0xD8};
constexpr uint8_t lodsb = 0xAC, dec_si = 0x4E, stosb = 0xAA, retf = 0xCB;

}  // namespace

uint16_t generate_row_scaler(pc::FarPtr code, uint16_t w, uint32_t step) {
  uint8_t routine[row_scaler_max_bytes];
  uint16_t at = 0;
  auto emit = [&](uint8_t byte) { routine[at++] = byte; };
  emit(mov_ds_ax[0]);
  emit(mov_ds_ax[1]);
  // Preload the row's first pixel and step back, so a pixel that advances no column still has
  // a colour in AL.
  emit(lodsb);
  emit(dec_si);
  Fixed16_16 position;
  uint16_t previous = 0;
  for (uint16_t k = 0; k < w; ++k) {
    position.add(step);
    for (uint16_t n = previous; n < position.whole; ++n) emit(lodsb);
    emit(stosb);
    previous = position.whole;
  }
  emit(retf);
  pc::far_memcpy(code, routine, at);
  return at;
}

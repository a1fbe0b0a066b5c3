// Placeholder DSP, until the model lands.
#include "pc/sb/dsp.h"

namespace pc {

uint8_t Dsp::in(uint16_t) {
  return 0xFF;
}
void Dsp::out(uint16_t, uint8_t) {}
Nanos Dsp::next_event() const {
  return never;
}
void Dsp::on_event(Nanos) {}

}  // namespace pc

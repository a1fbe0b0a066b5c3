// The DAC's data port: 6-bit components, the write and read positions advancing to the next
// entry after every third byte.
#include "pc/vga/vga.h"

namespace pc {

uint8_t Vga::dac_data_in() {
  const uint8_t value = dac_[dac_read_index_ * 3 + dac_read_component_];
  if (++dac_read_component_ == 3) {
    dac_read_component_ = 0;
    ++dac_read_index_;  // wraps from 255 to 0 as the 8-bit index register does
  }
  return value;
}

void Vga::dac_data_out(uint8_t value) {
  dac_pending_[dac_write_component_] = value & 0x3F;  // the DAC keeps six bits per component
  if (++dac_write_component_ < 3) return;
  dac_write_component_ = 0;
  for (int c = 0; c < 3; ++c) dac_[dac_write_index_ * 3 + c] = dac_pending_[c];
  ++dac_write_index_;
}

void Vga::load_palette(const std::array<uint8_t, 768>& palette) {
  dac_ = palette;
  dac_write_index_ = dac_write_component_ = 0;
  dac_read_index_ = dac_read_component_ = 0;
  pel_mask = 0xFF;
}

std::array<uint8_t, 3> Vga::dac_entry(int index) const {
  return {dac_[index * 3], dac_[index * 3 + 1], dac_[index * 3 + 2]};
}

}  // namespace pc

// Placeholder VGA: memory and registers without timing or rendering, until the model lands.
#include "pc/vga/vga.h"

namespace pc {

Vga::Vga(Clock& clock) : clock_(clock) {
  for (auto& p : planes_) p.assign(0x10000, 0);
}
uint8_t Vga::in(uint16_t) {
  return 0;
}
void Vga::out(uint16_t, uint8_t) {}
uint8_t Vga::read(uint16_t offset) {
  return planes_[0][offset];
}
void Vga::write(uint16_t offset, uint8_t value) {
  planes_[0][offset] = value;
}
Nanos Vga::next_event() const {
  return never;
}
void Vga::on_event(Nanos) {}
void Vga::bios_set_mode(uint8_t) {}
void Vga::render(FrameImage&) const {}
bool Vga::in_vertical_retrace(Nanos) const {
  return false;
}
DisplayMode Vga::mode() const {
  return DisplayMode::text;
}
std::array<uint8_t, 3> Vga::dac_entry(int index) const {
  return {dac_[index * 3], dac_[index * 3 + 1], dac_[index * 3 + 2]};
}

}  // namespace pc

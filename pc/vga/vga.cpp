// The VGA's port side: the index/data register pairs of the sequencer, graphics controller and
// CRT controller, the attribute controller's flip-flop, the miscellaneous output and the
// dispatch of the DAC and input status ports.
#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr uint8_t open_bus = 0xFF;

// A data access through an index register: indices past the implemented set read FFh and
// ignore writes.
template <size_t N>
uint8_t read_indexed(const std::array<uint8_t, N>& file, uint8_t index) {
  return index < N ? file[index] : open_bus;
}
template <size_t N>
void write_indexed(std::array<uint8_t, N>& file, uint8_t index, uint8_t value) {
  if (index < N) file[index] = value;
}

}  // namespace

Vga::Vga(Clock& clock) : clock_(clock) {
  for (auto& p : planes_) p.assign(0x10000, 0);
  reset();
}

void Vga::reset() {
  // The mode set puts back every register, the DAC and the planes; the latches between port
  // accesses and the frame count are the rest.
  seq_index_ = gc_index_ = crtc_index_ = atc_index_ = 0;
  atc_expects_data_ = false;
  dac_pending_ = {};
  dac_last_set_read_ = false;
  events_done_ = ended_frame_ = 0;
  bios_set_mode(0x03);  // the power-on self test leaves the card in colour text mode
}

uint8_t Vga::in(uint16_t port) {
  switch (port) {
    case 0x3C0:
      return atc_index_;
    case 0x3C1:
      return read_indexed(atc, atc_index_ & 0x1F);
    case 0x3C4:
      return seq_index_;
    case 0x3C5:
      return read_indexed(seq, seq_index_);
    case 0x3C6:
      return pel_mask;
    case 0x3C7:
      return dac_last_set_read_ ? 0x03 : 0x00;
    case 0x3C8:
      return dac_write_index_;
    case 0x3C9:
      return dac_data_in();
    case 0x3CC:
      return misc_output;
    case 0x3CE:
      return gc_index_;
    case 0x3CF:
      return read_indexed(gc, gc_index_);
    case 0x3D4:
      return crtc_index_;
    case 0x3D5:
      return read_indexed(crtc, crtc_index_);
    case 0x3DA:
      atc_expects_data_ = false;  // reading input status resets the attribute flip-flop
      return input_status(clock_.now());
    default:
      return open_bus;
  }
}

void Vga::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      return attribute_out(value);
    case 0x3C2:
      misc_output = value;
      return;
    case 0x3C4:
      seq_index_ = value & 0x07;
      return;
    case 0x3C5:
      write_indexed(seq, seq_index_, value);
      return update_stores();
    case 0x3C6:
      pel_mask = value;
      return;
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      dac_last_set_read_ = true;
      return;
    case 0x3C8:
      dac_write_index_ = value;
      dac_write_component_ = 0;
      dac_last_set_read_ = false;
      return;
    case 0x3C9:
      return dac_data_out(value);
    case 0x3CE:
      gc_index_ = value & 0x0F;
      return;
    case 0x3CF:
      write_indexed(gc, gc_index_, value);
      return update_stores();
    case 0x3D4:
      crtc_index_ = value & 0x1F;
      return;
    case 0x3D5:
      return write_indexed(crtc, crtc_index_, value);
    default:
      return;
  }
}

void Vga::attribute_out(uint8_t value) {
  if (atc_expects_data_)
    write_indexed(atc, atc_index_ & 0x1F, value);
  else
    atc_index_ = value & 0x3F;  // bit 5 is the palette address source, kept with the index
  atc_expects_data_ = !atc_expects_data_;
}

DisplayMode Vga::mode() const {
  if (!graphics_mode()) return DisplayMode::text;
  return chain4() ? DisplayMode::mode13h : DisplayMode::unchained;
}

}  // namespace pc

// The show's VGA helpers. Each register access is an index write followed by one access of the
// data port; read-modify-write reads the data port after the index write and writes it back.
#include "gfx/vga_helpers.h"

#include "common/vga_ports.h"
#include "pc/clib.h"
#include "pc/memory_map.h"

namespace {

using namespace vga_port;

constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};
constexpr uint16_t screen_bytes = 64000;
constexpr uint16_t screen_width = 320;

// The data port sits right above its index port.
void write_register(uint16_t index_port, uint8_t index, uint8_t value) {
  pc::outp(index_port, index);
  pc::outp(uint16_t(index_port + 1), value);
}

void modify_register(uint16_t index_port, uint8_t index, uint8_t keep, uint8_t set) {
  pc::outp(index_port, index);
  const uint8_t value = pc::inp(uint16_t(index_port + 1));
  pc::outp(uint16_t(index_port + 1), uint8_t((value & keep) | set));
}

void bios_set_mode(uint8_t mode) {
  pc::int86(0x10, pc::Regs{.ax = mode});
}

}  // namespace

void set_mode13h() {
  bios_set_mode(0x13);
}

void set_text_mode() {
  bios_set_mode(0x03);
}

void set_unchained_mode() {
  bios_set_mode(0x13);
  modify_register(seq_index, 0x04, 0xF7, 0x04);  // chain-4 off, odd/even addressing off
  modify_register(gc_index, 0x05, 0xEF, 0x00);   // host odd/even reads off
  modify_register(gc_index, 0x06, 0xFD, 0x00);   // chained odd/even off
  pc::outpw(seq_index, 0x0F02);                  // map mask: all four planes
  pc::far_memset(screen, 0, screen_bytes);
  modify_register(crtc_index, 0x09, 0xE0, 0x00);  // one scan line per memory row
  modify_register(crtc_index, 0x14, 0xBF, 0x00);  // doubleword addressing off
  modify_register(crtc_index, 0x17, 0xFF, 0x40);  // byte addressing
}

void set_start_address(uint16_t offset) {
  write_register(crtc_index, 0x0C, uint8_t(offset >> 8));
  write_register(crtc_index, 0x0D, uint8_t(offset & 0xFF));
}

void set_max_scan_line(uint16_t value) {
  write_register(crtc_index, 0x09, uint8_t(value));
}

void screen_off() {
  modify_register(seq_index, 0x01, 0xFF, 0x20);
}

void screen_on() {
  modify_register(seq_index, 0x01, 0x1F, 0x00);
}

void set_dac_entry(uint16_t index, uint16_t red, uint16_t green, uint16_t blue) {
  pc::outp(dac_write_index, uint8_t(index));
  pc::outp(dac_data, uint8_t(red));
  pc::outp(dac_data, uint8_t(green));
  pc::outp(dac_data, uint8_t(blue));
}

void clear_screen() {
  pc::far_memset16(screen, 0, screen_bytes / 2);
}

// Nothing is drawn when y_top lies below y_bottom.
void vertical_line(uint16_t x, uint16_t y_bottom, uint16_t y_top, uint16_t colour) {
  if (y_top > y_bottom) return;
  uint16_t offset = uint16_t(y_top * screen_width + x);
  for (uint32_t rows = uint32_t(y_bottom - y_top) + 1; rows > 0; --rows) {
    pc::pokeb(pc::FarPtr{offset, screen.seg}, uint8_t(colour));
    offset = uint16_t(offset + screen_width);
  }
}

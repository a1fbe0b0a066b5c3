#pragma once
// The VGA's register files and the fields of them the card acts on, by name: each field is read
// through one of these, never as a raw index and mask at the point of use.
#include <array>
#include <cstdint>

namespace pc {

struct VgaRegisters {
  // Register indices within each file.
  enum Sequencer : uint8_t {
    seq_clocking_mode = 0x01,
    seq_map_mask = 0x02,
    seq_memory_mode = 0x04
  };
  enum GraphicsController : uint8_t { gc_read_map = 0x04, gc_mode = 0x05, gc_miscellaneous = 0x06 };
  enum CrtController : uint8_t {
    crtc_max_scan_line = 0x09,
    crtc_cursor_start = 0x0A,
    crtc_cursor_end = 0x0B,
    crtc_start_high = 0x0C,
    crtc_start_low = 0x0D,
    crtc_cursor_high = 0x0E,
    crtc_cursor_low = 0x0F,
    crtc_offset = 0x13,
    crtc_underline = 0x14,
    crtc_mode_control = 0x17,
  };
  enum AttributeController : uint8_t {
    atc_mode_control = 0x10,
    atc_colour_plane_enable = 0x12,
    atc_colour_select = 0x14,
  };

  // Sequencer.
  bool eight_dot_characters() const { return seq[seq_clocking_mode] & 0x01; }
  bool screen_off() const { return seq[seq_clocking_mode] & 0x20; }
  uint8_t map_mask() const { return seq[seq_map_mask] & 0x0F; }
  // Writes at offset a go to plane a & 3 (mode 13h).
  bool chain4() const { return seq[seq_memory_mode] & 0x08; }
  // Writes at even offsets go to planes 0 and 2, odd ones to 1 and 3 (text mode).
  bool odd_even_writes() const { return !(seq[seq_memory_mode] & 0x04); }

  // Graphics controller.
  uint8_t read_map() const { return gc[gc_read_map] & 0x03; }
  bool odd_even_reads() const { return gc[gc_mode] & 0x10; }
  bool graphics_mode() const { return gc[gc_miscellaneous] & 0x01; }
  // Which part of A0000h-BFFFFh the planes answer: 0 all, 1 A0000h, 2 B0000h, 3 B8000h.
  unsigned memory_map() const { return (gc[gc_miscellaneous] >> 2) & 0x03; }

  // CRT controller.
  uint8_t max_scan_line() const { return crtc[crtc_max_scan_line] & 0x1F; }
  bool scan_doubling() const { return crtc[crtc_max_scan_line] & 0x80; }
  bool cursor_off() const { return crtc[crtc_cursor_start] & 0x20; }
  uint8_t cursor_first_line() const { return crtc[crtc_cursor_start] & 0x1F; }
  uint8_t cursor_last_line() const { return crtc[crtc_cursor_end] & 0x1F; }
  uint16_t start_address() const {
    return uint16_t(crtc[crtc_start_high] << 8 | crtc[crtc_start_low]);
  }
  uint16_t cursor_location() const {
    return uint16_t(crtc[crtc_cursor_high] << 8 | crtc[crtc_cursor_low]);
  }
  // Words between one display row and the next.
  uint8_t row_offset() const { return crtc[crtc_offset]; }
  bool doubleword_addressing() const { return crtc[crtc_underline] & 0x40; }
  bool byte_addressing() const { return crtc[crtc_mode_control] & 0x40; }

  // Attribute controller.
  // Palette register n (0-15): the 6-bit colour a text colour n shows.
  uint8_t palette_register(uint8_t n) const { return atc[n & 0x0F] & 0x3F; }
  bool line_graphics() const { return atc[atc_mode_control] & 0x04; }
  bool blinking() const { return atc[atc_mode_control] & 0x08; }
  // Bits 4-5 of a colour come from the colour select register rather than the palette.
  bool colour_select_bits_4_5() const { return atc[atc_mode_control] & 0x80; }
  uint8_t colour_plane_enable() const { return atc[atc_colour_plane_enable] & 0x0F; }
  uint8_t colour_select() const { return atc[atc_colour_select]; }

  std::array<uint8_t, 8> seq{};
  std::array<uint8_t, 9> gc{};
  std::array<uint8_t, 25> crtc{};
  std::array<uint8_t, 21> atc{};
  uint8_t misc_output = 0;
  uint8_t pel_mask = 0xFF;
};

}  // namespace pc

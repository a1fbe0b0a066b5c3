#pragma once
// The VGA's I/O ports and the register indices the show's code uses, named once: the graphics
// helpers, the picture and font loaders, the scenes and the sound interrupt (which watches the
// vertical retrace) all talk to the same card.
#include <cstdint>

namespace vga_port {

constexpr uint16_t seq_index = 0x3C4, seq_data = 0x3C5;
constexpr uint16_t dac_read_index = 0x3C7, dac_write_index = 0x3C8, dac_data = 0x3C9;
constexpr uint16_t gc_index = 0x3CE;
constexpr uint16_t crtc_index = 0x3D4;
constexpr uint16_t input_status = 0x3DA;

constexpr uint8_t seq_map_mask = 0x02;
constexpr uint8_t all_planes = 0x0F;
constexpr uint8_t vertical_retrace = 0x08;  // input status bit 3

}  // namespace vga_port

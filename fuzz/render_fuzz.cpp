// The VGA's picture of any state a program can leave it in: from a BIOS mode set (text, mode
// 13h or the show's unchained 320x400), the input's register writes through the card's ports
// (sequencer, graphics controller, CRT controller, attribute controller, DAC, PEL mask,
// miscellaneous output) and its bytes stored through the video window, the frame that ends at
// the next retrace rendered as the host renders it. The picture must have the shape its mode
// gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/byte_reader.h"
#include "pc/vga/vga.h"
#include "tests/support/vga_card.h"

namespace {

// The card's register files, by what a write's selector byte names.
constexpr uint16_t index_ports[] = {0x3C4, 0x3CE, 0x3D4};
constexpr uint16_t attribute_port = 0x3C0, misc_port = 0x3C2, pel_mask_port = 0x3C6,
                   dac_write_index = 0x3C8, dac_data = 0x3C9;

void write_register(test_support::VgaCard& card, fuzz::ByteReader& in) {
  const uint8_t selector = in.byte(), index = in.byte(), value = in.byte();
  switch (selector % 7) {
    case 0:
    case 1:
    case 2:
      return card.set(index_ports[selector % 7], index, value);
    case 3:  // the flip-flop takes whatever comes next as index or data
      card.vga.in(0x3DA);
      card.vga.out(attribute_port, index);
      return card.vga.out(attribute_port, value);
    case 4:
      return card.vga.out(misc_port, value);
    case 5:
      return card.vga.out(pel_mask_port, value);
    default:
      card.vga.out(dac_write_index, index);
      for (int c = 0; c < 3; ++c) card.vga.out(dac_data, c == 0 ? value : in.byte());
      return;
  }
}

}  // namespace

// Layout: the mode, the number of register writes (three bytes each, a DAC entry five), the
// window offset the rest of the bytes are stored from.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in{data, size};
  test_support::VgaCard card;
  const uint8_t mode = in.byte();
  if (mode % 3 == 2) {
    card.unchained_320x400();
  } else {
    card.vga.bios_set_mode(mode % 3 == 0 ? 0x03 : 0x13);
  }
  for (int writes = in.byte(); writes > 0 && in.more(); --writes) write_register(card, in);
  uint32_t offset = in.byte();
  offset |= uint32_t(in.byte()) << 8 | uint32_t(in.byte() & 1) << 16;
  while (in.more()) card.vga.write(offset++ & 0x1FFFF, in.byte());

  card.next_retrace();  // nothing changes between the retrace and the render
  pc::FrameImage frame;
  card.vga.render(frame);
  const bool text = card.vga.mode() == pc::DisplayMode::text;
  const bool shaped = text ? frame.width == 640 || frame.width == 720 : frame.width == 320;
  if (!shaped || frame.pixels.size() != size_t(frame.width) * pc::FrameImage::height) std::abort();
  return 0;
}

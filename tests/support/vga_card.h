#pragma once
// A VGA on its own clock, with helpers to drive it through its ports as a program would: the
// VGA tests' card, and the render benchmark's.
#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/vga/vga.h"

namespace test_support {

struct VgaCard {
  pc::Clock clock;
  pc::Vga vga{clock};
  std::vector<pc::FrameInfo> frames;

  VgaCard() {
    clock.add_source(&vga);
    vga.set_frame_listener([this](const pc::FrameInfo& f) { frames.push_back(f); });
  }

  void set(uint16_t index_port, uint8_t index, uint8_t value) {
    vga.out(index_port, index);
    vga.out(uint16_t(index_port + 1), value);
  }
  void run_until(pc::Nanos t) {
    clock.advance_to(t);
    clock.run_due();
  }
  // Runs to the next retrace start: the frame that ends there shows the registers as they are.
  void next_retrace() {
    const size_t seen = frames.size();
    while (frames.size() == seen) run_until(vga.next_event());
  }
  // The registers the show changes after mode 13h for its unchained 320x400 layout.
  void unchained_320x400() {
    vga.bios_set_mode(0x13);
    set(0x3C4, 0x04, 0x06);
    set(0x3CE, 0x05, 0x40);
    set(0x3CE, 0x06, 0x05);
    set(0x3C4, 0x02, 0x0F);
    set(0x3D4, 0x09, 0x40);
    set(0x3D4, 0x14, 0x00);
    set(0x3D4, 0x17, 0xE3);
  }
};

}  // namespace test_support

// CPU access to the four planes through the A000h window.
//
// Chain-4 (sequencer 04h bit 3, mode 13h): CPU offset a addresses plane a & 3 at plane offset
// a & FFFCh, so each plane holds every fourth pixel at every fourth byte. The display, in
// doubleword addressing, fetches the four planes at plane offset 4 * n for character n, which
// makes the screen linear: pixel (x, y) at A000:(320y + x).
// Unchained: the offset is the plane offset; writes go to every plane enabled in the map mask
// (sequencer 02h), reads come from the plane selected by the read map (graphics controller 04h).
// Write mode 0 with no set/reset, rotation, logical operation or bit mask, and read mode 0: the
// card's other write and read paths are not modelled.
#include "pc/vga/vga.h"

namespace pc {

uint8_t Vga::read(uint16_t offset) {
  if (seq[0x04] & 0x08) return planes_[offset & 3][offset & 0xFFFC];
  return planes_[gc[0x04] & 3][offset];
}

void Vga::write(uint16_t offset, uint8_t value) {
  if (stores_.interleaved) {
    if (uint8_t* plane = stores_.plane[offset & 3]) plane[offset & 0xFFFC] = value;
    return;
  }
  for (uint8_t* plane : stores_.plane)
    if (plane) plane[offset] = value;
}

void Vga::update_stores() {
  const uint8_t map_mask = seq[0x02];
  for (int p = 0; p < 4; ++p)
    stores_.plane[size_t(p)] = (map_mask >> p) & 1 ? planes_[size_t(p)].data() : nullptr;
  stores_.interleaved = seq[0x04] & 0x08;
}

}  // namespace pc

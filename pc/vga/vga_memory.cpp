// CPU access to the four planes through the video window.
//
// The graphics controller's memory map (06h bits 2-3) decodes A0000h-BFFFFh (0), A0000h-AFFFFh
// (1, the graphics modes), B0000h-B7FFFh (2) or B8000h-BFFFFh (3, colour text); elsewhere reads
// give FFh and writes go nowhere.
// Chain-4 (sequencer 04h bit 3, mode 13h): CPU offset a addresses plane a & 3 at plane offset
// a & FFFCh, so each plane holds every fourth pixel at every fourth byte. The display, in
// doubleword addressing, fetches the four planes at plane offset 4 * n for character n, which
// makes the screen linear: pixel (x, y) at A000:(320y + x).
// Odd/even (sequencer 04h bit 2 clear for writes, graphics controller 05h bit 4 set for reads;
// text mode): even offsets go to plane 0 (the characters), odd ones to plane 1 (the
// attributes), both at plane offset a & FFFEh, so the cell at B800:2n is what the display, in
// word addressing, fetches for character n.
// Otherwise the offset is the plane offset: writes go to every plane enabled in the map mask
// (sequencer 02h), reads come from the plane selected by the read map (graphics controller 04h).
// Write mode 0 with no set/reset, rotation, logical operation or bit mask, and read mode 0: the
// card's other write and read paths are not modelled.
#include "pc/vga/vga.h"

namespace pc {

int32_t Vga::plane_offset(uint32_t offset) const {
  switch (memory_map()) {
    case 0:
      return int32_t(offset & 0xFFFF);
    case 1:
      return offset < 0x10000 ? int32_t(offset) : -1;
    case 2:
      return offset >= 0x10000 && offset < 0x18000 ? int32_t(offset - 0x10000) : -1;
    default:
      return offset >= 0x18000 ? int32_t(offset - 0x18000) : -1;
  }
}

uint8_t Vga::read(uint32_t window_offset) {
  const int32_t at = plane_offset(window_offset);
  if (at < 0) return 0xFF;
  const uint16_t offset = uint16_t(at);
  if (chain4()) return planes_[offset & 3][offset & 0xFFFC];
  if (odd_even_reads()) return planes_[(read_map() & 2) | (offset & 1)][offset & 0xFFFE];
  return planes_[read_map()][offset];
}

void Vga::write(uint32_t window_offset, uint8_t value) {
  const int32_t at = plane_offset(window_offset);
  if (at < 0) return;
  const uint16_t offset = uint16_t(at);
  const uint8_t planes = map_mask();
  if (chain4()) {
    const int plane = offset & 3;
    if (planes & (1 << plane)) planes_[plane][offset & 0xFFFC] = value;
    return;
  }
  if (odd_even_writes()) {
    for (int plane = offset & 1; plane < 4; plane += 2)
      if (planes & (1 << plane)) planes_[plane][offset & 0xFFFE] = value;
    return;
  }
  for (int plane = 0; plane < 4; ++plane)
    if (planes & (1 << plane)) planes_[plane][offset] = value;
}

// What write() does for the window's first 64 KiB, as plain stores, where the memory map puts
// them at plane offset 0-FFFFh and neither odd/even nor anything but chain-4 or the map mask
// takes part.
void Vga::update_stores() {
  for (int p = 0; p < 4; ++p)
    stores_.plane[size_t(p)] = (map_mask() >> p) & 1 ? planes_[size_t(p)].data() : nullptr;
  stores_.interleaved = chain4();
  stores_.direct = memory_map() <= 1 && (chain4() || !odd_even_writes());
}

}  // namespace pc

#pragma once
// A real-mode far pointer: 16-bit offset, then 16-bit segment, as it is stored in memory.
#include <cstdint>

namespace pc {

struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;

  // Linear address, wrapping at 1 MiB as on a machine without the A20 line enabled.
  constexpr uint32_t linear() const { return ((uint32_t(seg) << 4) + off) & 0xFFFFFu; }
  constexpr bool is_null() const { return seg == 0 && off == 0; }
  // Offset arithmetic wraps at 64 KiB; the segment never changes.
  constexpr FarPtr operator+(uint16_t delta) const { return {uint16_t(off + delta), seg}; }
  constexpr bool operator==(const FarPtr&) const = default;

  // Byte access through the machine: screen[off] = 0; uint8_t v = picture[i];
  class ByteRef;
  ByteRef operator[](uint16_t index) const;
};

}  // namespace pc

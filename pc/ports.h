#pragma once
// The I/O port bus. Devices claim port ranges; an unclaimed port reads FFh (open bus) and
// ignores writes. Word accesses are two byte accesses, low byte to the lower port, as an 8-bit
// ISA device sees them.
#include <algorithm>
#include <cstdint>

#include "pc/zeroed_array.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

class PortBus {
 public:
  void map(uint16_t first, uint16_t last, PortDevice* device) {
    for (uint32_t p = first; p <= last; ++p) devices_[p] = device;
    claimed_end_ = std::max(claimed_end_, uint32_t(last) + 1);
  }
  // Every port unclaimed again, as made. A machine's reset clears its bus rather than making
  // one: a table made anew is half a megabyte from the allocator (mapped, faulted in page by
  // page, unmapped) where the ports ever claimed lie in its first kilobytes.
  void clear() {
    std::fill(devices_.begin(), devices_.begin() + claimed_end_, nullptr);
    claimed_end_ = 0;
  }
  uint8_t in(uint16_t port) { return devices_[port] ? devices_[port]->in(port) : 0xFF; }
  void out(uint16_t port, uint8_t value) {
    if (devices_[port]) devices_[port]->out(port, value);
  }
  uint16_t in16(uint16_t port) { return in(port) | (in(uint16_t(port + 1)) << 8); }
  void out16(uint16_t port, uint16_t value) {
    out(port, uint8_t(value));
    out(uint16_t(port + 1), uint8_t(value >> 8));
  }

 private:
  // Of its 512 KiB only the pages of claimed ports are ever written.
  ZeroedArray<PortDevice*> devices_{0x10000};
  uint32_t claimed_end_ = 0;  // past the highest port ever claimed
};

}  // namespace pc

#pragma once
// The 8237 DMA controller of channels 0-3 with its page registers (81h-87h).
#include <array>
#include <cstdint>
#include <optional>

#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

class Dma : public PortDevice {
 public:
  explicit Dma(Memory& memory) : mem_(memory) {}
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // One single transfer from memory to the device on `channel`; nothing while the channel is
  // masked or has reached its terminal count.
  std::optional<uint8_t> read_for_device(int channel);

 private:
  Memory& mem_;
};

}  // namespace pc

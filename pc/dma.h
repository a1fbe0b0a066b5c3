#pragma once
// The 8237 DMA controller of channels 0-3 with its page registers (81h-87h): single-channel
// mask, byte flip-flop, mode, address and count, single transfers with address increment or
// decrement. A channel that reaches its terminal count masks itself (auto-initialisation is not
// modelled); the 16-bit address wraps inside its 64 KiB page, as the controller never carries
// into the page register.
#include <array>
#include <cstdint>
#include <functional>

#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

class Dma : public PortDevice {
 public:
  // The controller's registers, and the page registers.
  static constexpr uint16_t first_port = 0x00, last_port = 0x0F;
  static constexpr uint16_t first_page_port = 0x81, last_page_port = 0x8F;
  static constexpr uint8_t mode_read_transfer = 0x08;  // memory to device, bits 2-3 = 10b

  struct Channel {
    uint16_t base_address = 0, address = 0;
    uint16_t base_count = 0, count = 0;
    uint8_t page = 0;
    uint8_t mode = 0;
    bool masked = true;
  };

  explicit Dma(Memory& memory) : mem_(memory) {}
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // Up to `count` single transfers from memory to the device on `channel`, one after another;
  // none while the channel is masked or is not programmed for a read transfer, and none past
  // its terminal count. Returns how many it made. `bytes` gets them, or is null for a device
  // that drops what it is given (the controller moves on all the same).
  uint32_t read_for_device(int channel, uint8_t* bytes, uint32_t count);

  // Called before every port access, so that a device transferring in lazily can catch up
  // with the registers as they were until now.
  void set_access_listener(std::function<void()> listener) { on_access_ = std::move(listener); }

  const Channel& channel(int n) const { return channels_[n]; }

 private:
  uint8_t flip_flop_byte(uint16_t word);
  void load_flip_flop_byte(uint16_t& base, uint16_t& current, uint8_t value);
  static int channel_of_page_port(uint16_t port);

  Memory& mem_;
  std::array<Channel, 4> channels_;
  bool high_byte_next_ = false;
  uint8_t status_ = 0;  // bits 0-3: terminal count reached since the last status read
  std::function<void()> on_access_;
};

}  // namespace pc

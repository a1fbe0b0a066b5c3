/*
 * Port writes program four channels, and read_for_device then moves memory bytes to a device as
 * they say, advancing the channel's address and count in place. Those 16-bit registers pass
 * through 8-bit ports, so one flip-flop, shared by all channels and by reads and writes, picks the
 * half. Terminal counts gather in status_ until the guest reads the status port or clears the
 * controller.
 */
#include "pc/dma.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint16_t status_port = 0x08, single_mask_port = 0x0A, mode_port = 0x0B,
                   clear_flip_flop_port = 0x0C, master_clear_port = 0x0D, clear_masks_port = 0x0E,
                   all_masks_port = 0x0F;
constexpr uint8_t mask_set_bit = 0x04, transfer_type_bits = 0x0C, decrement_bit = 0x20;
// Page registers of channels 0-3, in the PC's odd order.
constexpr std::array<uint16_t, 4> page_ports = {0x87, 0x83, 0x81, 0x82};
}  // namespace

int Dma::channel_of_page_port(uint16_t port) {
  for (int c = 0; c < 4; ++c)
    if (page_ports[c] == port) return c;
  return -1;
}

uint8_t Dma::flip_flop_byte(uint16_t word) {
  const bool high = high_byte_next_;
  high_byte_next_ = !high_byte_next_;
  return uint8_t(high ? word >> 8 : word);
}

// The byte is merged into the base, not the current value: with base 0x1234 and current 0x1300,
// writing low byte 0x56 leaves both at 0x1256.
void Dma::load_flip_flop_byte(uint16_t& base, uint16_t& current, uint8_t value) {
  base = high_byte_next_ ? uint16_t((base & 0x00FF) | (value << 8))
                         : uint16_t((base & 0xFF00) | value);
  current = base;
  high_byte_next_ = !high_byte_next_;
}

uint8_t Dma::in(uint16_t port) {
  // Comes before any register is looked at, since a transfer caught up here can change the
  // address, count or status about to be returned.
  if (on_access_) on_access_();
  if (port < 0x08) {
    // Even ports are addresses and odd ones counts: port 5 is channel 2's count.
    Channel& c = channels_[port >> 1];
    return flip_flop_byte(port & 1 ? c.count : c.address);
  }
  if (port == status_port) {
    const uint8_t status = status_;
    status_ = 0;
    return status;
  }
  if (const int c = channel_of_page_port(port); c >= 0) return channels_[c].page;
  return 0xFF;
}

void Dma::out(uint16_t port, uint8_t value) {
  if (on_access_) on_access_();
  if (port < 0x08) {
    Channel& c = channels_[port >> 1];
    if (port & 1)
      load_flip_flop_byte(c.base_count, c.count, value);
    else
      load_flip_flop_byte(c.base_address, c.address, value);
    return;
  }
  switch (port) {
    case single_mask_port:
      channels_[value & 3].masked = value & mask_set_bit;
      return;
    case mode_port:
      channels_[value & 3].mode = value;
      return;
    case clear_flip_flop_port:
      high_byte_next_ = false;
      return;
    case master_clear_port:
      for (Channel& c : channels_) c.masked = true;
      high_byte_next_ = false;
      status_ = 0;
      return;
    case clear_masks_port:
      for (Channel& c : channels_) c.masked = false;
      return;
    case all_masks_port:
      for (int c = 0; c < 4; ++c) channels_[c].masked = value & (1u << c);
      return;
    default:
      break;
  }
  if (const int c = channel_of_page_port(port); c >= 0) channels_[c].page = value;
}

uint32_t Dma::read_for_device(int channel, uint8_t* bytes, uint32_t count) {
  Channel& c = channels_[channel];
  if (c.masked || (c.mode & transfer_type_bits) != mode_read_transfer) return 0;
  // The count runs from n - 1 down past zero: n transfers, then the terminal count.
  const uint32_t left = uint32_t(c.count) + 1;
  const uint32_t made = std::min(count, left);
  const uint32_t page = uint32_t(c.page) << 16;
  if (c.mode & decrement_bit) {
    for (uint32_t i = 0; bytes && i < made; ++i)
      bytes[i] = mem_.read8(page | uint16_t(c.address - i));
    c.address = uint16_t(c.address - made);
  } else {
    // Up to the page's end, then on from its start.
    for (uint32_t done = 0; bytes && done < made;) {
      const uint16_t at = uint16_t(c.address + done);
      // From 0xFFF0 at most 16 bytes fit before the page ends; the next round starts at 0.
      const uint32_t n = std::min(made - done, 0x10000u - at);
      mem_.read(page | at, bytes + done, n);
      done += n;
    }
    c.address = uint16_t(c.address + made);
  }
  // At the terminal count this wraps to 0xFFFF: a count of 2 makes three transfers.
  c.count = uint16_t(c.count - made);
  // Never true for a request of 0, as left is at least 1.
  if (made == left) {
    c.masked = true;
    status_ |= uint8_t(1u << channel);
  }
  return made;
}

}  // namespace pc

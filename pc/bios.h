#pragma once
// The BIOS as the show meets it: the keyboard buffer and the timer tick count in the BIOS data
// area, the video mode service behind int 10h, and default handlers for the hardware vectors.
#include <cstdint>

#include "pc/clock.h"
#include "pc/far_ptr.h"
#include "pc/machine_internal.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

class Cpu;
class Vga;

class Bios : public EventSource {
 public:
  // BIOS data area addresses (linear).
  static constexpr uint32_t kbd_head = 0x41A, kbd_tail = 0x41C;
  static constexpr uint32_t kbd_ring_first = 0x41E, kbd_ring_end = 0x43E;
  static constexpr uint32_t tick_count = 0x46C;
  // The PIT's 1193181.8 Hz divided by 65536: 18.2065 ticks per second.
  static constexpr int64_t pit_hz_num = 105'000'000, pit_hz_den = 88;

  Bios(Memory& memory, Clock& clock) : mem_(memory), clock_(clock) {}
  // Fills the IVT and the data area as a BIOS leaves them at boot.
  void install(Cpu& cpu, Vga& vga, PortBus& ports);
  void set_vector(uint8_t vector, FarPtr handler);

  // Keyboard ring of 16 words (ASCII, scan code), one slot always free: 15 keys at most.
  bool push_key(uint8_t ascii, uint8_t scan);
  bool key_waiting() const;
  uint16_t pop_key();  // 0 when empty

  // The tick count advances at the PIT rate, whatever the CPU's interrupt flag.
  Nanos next_event() const override;
  void on_event(Nanos at) override;

 private:
  uint16_t head() const { return mem_.read16(kbd_head); }
  uint16_t tail() const { return mem_.read16(kbd_tail); }
  Memory& mem_;
  Clock& clock_;
  uint64_t ticks_ = 0;
};

}  // namespace pc

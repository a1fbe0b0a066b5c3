#pragma once
// The two 8259 interrupt controllers (master at 20h/21h, vectors 08h-0Fh; slave at A0h/A1h,
// vectors 70h-77h) as the BIOS leaves them programmed.
#include <cstdint>

#include "pc/ports.h"

namespace pc {

class Pic : public PortDevice {
 public:
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // A device's interrupt line went active (edge).
  void raise(int irq);
  // An unmasked request waits that no interrupt in service blocks.
  bool has_pending() const;
  // Takes the highest-priority pending request into service and returns its vector.
  uint8_t acknowledge();

  uint8_t master_mask = 0xB8, slave_mask = 0x9D;  // what a PC BIOS typically leaves
};

}  // namespace pc

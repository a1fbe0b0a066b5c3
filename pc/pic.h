#pragma once
// The two 8259 interrupt controllers (master at 20h/21h, vectors 08h-0Fh; slave at A0h/A1h,
// vectors 70h-77h, cascaded on the master's line 2) as the BIOS leaves them programmed: edge
// triggered, fixed priority (line 0 highest), non-automatic end of interrupt. The initialisation
// words are not modelled: nothing on this machine reprograms the controllers.
#include <cstdint>

#include "pc/ports.h"

namespace pc {

class Pic : public PortDevice {
 public:
  static constexpr uint16_t master_command = 0x20, master_data = 0x21;
  static constexpr uint16_t slave_command = 0xA0, slave_data = 0xA1;
  static constexpr uint8_t master_vector_base = 0x08, slave_vector_base = 0x70;
  // A non-specific end of interrupt (OCW2), written to the command port.
  static constexpr uint8_t end_of_interrupt = 0x20;

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // A device's interrupt line went active (edge).
  void raise(int irq);
  // An unmasked request waits that no interrupt in service blocks.
  bool has_pending() const;
  // Takes the highest-priority pending request into service and returns its vector.
  uint8_t acknowledge();

  uint8_t master_mask = 0xB8, slave_mask = 0x9D;  // what a PC BIOS typically leaves
  // Requested and in-service lines, bit n = line n of that controller.
  uint8_t master_irr = 0, master_isr = 0, slave_irr = 0, slave_isr = 0;

 private:
  // The line of the controller's highest-priority unmasked request that no line in service at
  // the same or a higher priority blocks; -1 when there is none.
  static int winning_line(uint8_t irr, uint8_t mask, uint8_t isr);
  uint8_t master_requests() const;
  void command(bool slave, uint8_t value);

  // Which register a read of the command port returns (OCW3): in service or requested.
  bool master_reads_isr_ = false, slave_reads_isr_ = false;
};

}  // namespace pc

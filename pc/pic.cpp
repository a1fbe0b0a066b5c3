#include "pc/pic.h"

namespace pc {

namespace {
constexpr int cascade_line = 2;
constexpr uint8_t ocw3_flag = 0x08, ocw3_read_register = 0x02, ocw3_select_isr = 0x01;
constexpr uint8_t eoi_flag = 0x20, specific_flag = 0x40;
constexpr uint8_t icw1_flag = 0x10;

// The highest-priority (lowest-numbered) set bit, or -1.
int lowest_bit(uint8_t bits) {
  for (int line = 0; line < 8; ++line)
    if (bits & (1u << line)) return line;
  return -1;
}
}  // namespace

int Pic::winning_line(uint8_t irr, uint8_t mask, uint8_t isr) {
  const int request = lowest_bit(uint8_t(irr & ~mask));
  if (request < 0) return -1;
  const int in_service = lowest_bit(isr);
  return in_service >= 0 && in_service <= request ? -1 : request;
}

// The slave's request is worked out afresh on each call and not latched in master_irr, so it
// vanishes once the slave has nothing eligible.
uint8_t Pic::master_requests() const {
  const bool slave_wants = winning_line(slave_irr, slave_mask, slave_isr) >= 0;
  return uint8_t(master_irr | (slave_wants ? 1u << cascade_line : 0u));
}

void Pic::raise(int irq) {
  if (irq < 8)
    master_irr |= uint8_t(1u << irq);
  else if (irq < 16)
    slave_irr |= uint8_t(1u << (irq - 8));
}

bool Pic::has_pending() const {
  return winning_line(master_requests(), master_mask, master_isr) >= 0;
}

uint8_t Pic::acknowledge() {
  const int line = winning_line(master_requests(), master_mask, master_isr);
  if (line < 0) return master_vector_base + 7;  // a spurious interrupt, as the 8259 gives it
  master_isr |= uint8_t(1u << line);
  if (line != cascade_line) {
    master_irr &= uint8_t(~(1u << line));
    return uint8_t(master_vector_base + line);
  }
  const int slave_line = winning_line(slave_irr, slave_mask, slave_isr);
  slave_isr |= uint8_t(1u << slave_line);
  slave_irr &= uint8_t(~(1u << slave_line));
  return uint8_t(slave_vector_base + slave_line);
}

void Pic::command(bool slave, uint8_t value) {
  uint8_t& isr = slave ? slave_isr : master_isr;
  if (value & icw1_flag) return;  // initialisation is not modelled
  if (value & ocw3_flag) {
    if (value & ocw3_read_register)
      (slave ? slave_reads_isr_ : master_reads_isr_) = value & ocw3_select_isr;
    return;
  }
  if (!(value & eoi_flag)) return;  // rotation commands without an end of interrupt
  const int line = value & specific_flag ? value & 7 : lowest_bit(isr);
  if (line >= 0) isr &= uint8_t(~(1u << line));
}

uint8_t Pic::in(uint16_t port) {
  switch (port) {
    case master_command:
      return master_reads_isr_ ? master_isr : master_requests();
    case master_data:
      return master_mask;
    case slave_command:
      return slave_reads_isr_ ? slave_isr : slave_irr;
    case slave_data:
      return slave_mask;
    default:
      return 0xFF;
  }
}

void Pic::out(uint16_t port, uint8_t value) {
  switch (port) {
    case master_command:
      return command(false, value);
    case master_data:
      master_mask = value;
      return;
    case slave_command:
      return command(true, value);
    case slave_data:
      slave_mask = value;
      return;
    default:
      return;
  }
}

}  // namespace pc

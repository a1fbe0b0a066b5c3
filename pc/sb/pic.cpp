// Placeholder controllers: masks only, until the model lands.
#include "pc/sb/pic.h"

namespace pc {

uint8_t Pic::in(uint16_t port) {
  return port == 0x21 ? master_mask : port == 0xA1 ? slave_mask : 0;
}
void Pic::out(uint16_t port, uint8_t value) {
  if (port == 0x21) master_mask = value;
  if (port == 0xA1) slave_mask = value;
}
void Pic::raise(int) {}
bool Pic::has_pending() const {
  return false;
}
uint8_t Pic::acknowledge() {
  return 0;
}

}  // namespace pc

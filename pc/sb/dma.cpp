// Placeholder 8237, until the model lands.
#include "pc/sb/dma.h"

namespace pc {

uint8_t Dma::in(uint16_t) {
  return 0xFF;
}
void Dma::out(uint16_t, uint8_t) {}
std::optional<uint8_t> Dma::read_for_device(int) {
  return std::nullopt;
}

}  // namespace pc

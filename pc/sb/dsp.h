#pragma once
// The Sound Blaster DSP at 220h: reset handshake, time constant, speaker, 8-bit single-cycle DMA
// output that pulls one byte per sample period and raises its IRQ at the end of the block.
#include <cstdint>
#include <functional>

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/sb/dma.h"
#include "pc/sb/pic.h"

namespace pc {

class Dsp : public PortDevice, public EventSource {
 public:
  static constexpr uint16_t base_port = 0x220;
  static constexpr int dma_channel = 1, irq = 7;

  Dsp(Clock& clock, Dma& dma, Pic& pic) : clock_(clock), dma_(dma), pic_(pic) {}
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  Nanos next_event() const override;
  void on_event(Nanos at) override;

  // Each byte the DAC plays, with the virtual time at which it starts sounding.
  void set_output(std::function<void(Nanos, uint8_t)> output) { output_ = std::move(output); }

 private:
  Clock& clock_;
  Dma& dma_;
  Pic& pic_;
  std::function<void(Nanos, uint8_t)> output_;
};

}  // namespace pc

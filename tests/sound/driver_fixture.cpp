#include "tests/sound/driver_fixture.h"

namespace sound_test {

std::vector<MixCall> mix_calls;

DriverFixture::DriverFixture(uint16_t rate, const pc::MachineConfig& config) : machine(config) {
  machine.set_host(&console);
  machine.ports.map(0x00, 0x0F, &dma_ports);
  machine.ports.map(0x81, 0x8F, &dma_ports);
  machine.ports.map(0x20, 0x21, &pic_ports);
  machine.ports.map(0xA0, 0xA1, &pic_ports);
  machine.ports.map(pc::Dsp::base_port, pc::Dsp::base_port + 0x0F, &dsp_ports);
  machine.dsp.set_output([this](pc::Nanos at, uint8_t v) { played.push_back({at, v}); });
  machine.pic.master_mask = 0xFF;
  mix_calls.clear();
  mix_rate = rate;
  frame_ready = 0;
  fast_machine = 0;
}

void DriverFixture::idle_until(pc::Nanos t) {
  while (machine.clock.now() < t) pc::idle();
}

pc::Nanos DriverFixture::frame_period() const {
  return pc::Nanos(pc::Vga::dots_per_line) * pc::Vga::lines_per_frame * 1'000'000'000 /
         pc::Vga::dot_clock_hz;
}

std::vector<PortAccess> DriverFixture::writes_from(size_t from) const {
  std::vector<PortAccess> w;
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].write) w.push_back(log[i]);
  return w;
}

}  // namespace sound_test

// The mixer stand-in: block k (the prefill is block 0) holds the byte k.
void mix_block() {
  using sound_test::mix_calls;
  const uint8_t k = uint8_t(mix_calls.size());
  mix_calls.push_back({pc::Machine::current().clock.now(), mix_out, mix_samples});
  for (uint16_t i = 0; i < mix_samples; ++i)
    pc::Machine::current().memory.write8(pc::FarPtr(mix_out) + i, k);
}

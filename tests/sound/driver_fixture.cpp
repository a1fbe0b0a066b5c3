#include "tests/sound/driver_fixture.h"

namespace sound_test {

std::vector<MixCall> mix_calls;

namespace {
constexpr int64_t dots_per_frame = int64_t(pc::Vga::dots_per_line) * pc::Vga::lines_per_frame;
constexpr int64_t retrace_first_dot = int64_t(pc::Vga::retrace_first_line) * pc::Vga::dots_per_line;
constexpr int64_t retrace_end_dot =
    retrace_first_dot + pc::Vga::retrace_lines * pc::Vga::dots_per_line;
int64_t dot_at(pc::Nanos t) {
  return t * pc::Vga::dot_clock_hz / 1'000'000'000;
}
pc::Nanos time_of_dot(int64_t dot) {
  return (dot * 1'000'000'000 + pc::Vga::dot_clock_hz - 1) / pc::Vga::dot_clock_hz;
}
}  // namespace

bool RetraceTiming::in_retrace(pc::Nanos t) {
  const int64_t in_frame = dot_at(t) % dots_per_frame;
  return in_frame >= retrace_first_dot && in_frame < retrace_end_dot;
}

uint8_t RetraceTiming::in(uint16_t) {
  return in_retrace(clock_.now()) ? 0x08 : 0x00;
}

pc::Nanos RetraceTiming::next_event() const {
  const int64_t dot = dot_at(last_) + 1;
  const int64_t frame = dot / dots_per_frame, in_frame = dot % dots_per_frame;
  const int64_t next = in_frame <= retrace_first_dot ? retrace_first_dot
                       : in_frame <= retrace_end_dot ? retrace_end_dot
                                                     : dots_per_frame + retrace_first_dot;
  return time_of_dot(frame * dots_per_frame + next);
}

DriverFixture::DriverFixture(uint16_t rate, const pc::MachineConfig& config) : machine(config) {
  machine.set_host(&console);
  machine.ports.map(0x3DA, 0x3DA, &retrace);
  machine.clock.add_source(&retrace);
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

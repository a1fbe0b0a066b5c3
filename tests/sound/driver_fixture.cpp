#include "tests/sound/driver_fixture.h"

#include "sound/mixer.h"

namespace sound_test {

std::vector<MixCall> mix_calls;

namespace {

// Above anything the far heap hands out in these tests.
constexpr uint16_t sample_seg = 0x9000;
constexpr uint16_t sample_len = 256;
constexpr int8_t sample_level = 64;

// The mixer for real, with one voice looping a constant sample and a sequencer stand-in that
// ticks before the first sample of every block: tick k sets the volume to 4k, so block k (the
// prefill is block 0) comes out as bytes of 80h + k.
void set_up_mixer(pc::Machine& machine, uint16_t rate) {
  mixer_load_code();
  find_step_sites();
  for (uint16_t i = 0; i < sample_len; ++i)
    machine.memory.write8(pc::FarPtr{i, sample_seg}, uint8_t(sample_level));
  for (int v = 0; v < 4; ++v) {
    voice_ptr[v] = pc::FarPtr{0, sample_seg};
    voice_frac[v] = 0;
    voice_end[v] = v == 0 ? sample_len : 0xFFFF;
    voice_volume[v] = 0;
    voice_instrument[v] = 0;
    voice_active[v] = v == 0;
    set_voice_step(v, v == 0 ? 1 : 0, 0);
  }
  ins_looped[0] = 1;
  ins_loop_start[0] = 0;
  tick_samples = uint16_t(rate / 70);
  tick_countdown = 1;
  sequencer_entry = machine.cpu.add_native(
      [&machine] {
        const int k = int(mix_calls.size());
        mix_calls.push_back(
            {machine.clock.now(), mix_out, mix_samples, machine.cpu.interrupts_enabled()});
        voice_volume[0] = int16_t(4 * (k % 16));
        tick_countdown = tick_samples;
      },
      pc::Cpu::StubReturn::far_return);
}

}  // namespace

DriverFixture::DriverFixture(uint16_t rate, const pc::MachineConfig& config) : t(config) {
  machine.ports.map(pc::Dma::first_port, pc::Dma::last_port, &dma_ports);
  machine.ports.map(pc::Dma::first_page_port, pc::Dma::last_page_port, &dma_ports);
  machine.ports.map(pc::Pic::master_command, pc::Pic::master_data, &pic_ports);
  machine.ports.map(pc::Pic::slave_command, pc::Pic::slave_data, &pic_ports);
  machine.ports.map(pc::Dsp::base_port, pc::Dsp::last_port, &dsp_ports);
  machine.dsp.set_output([this](pc::Nanos first, pc::Nanos period, std::span<const uint8_t> run) {
    for (size_t i = 0; i < run.size(); ++i)
      played.push_back({first + pc::Nanos(i) * period, run[i]});
  });
  machine.pic.master_mask = 0xFF;
  mix_calls.clear();
  mix_rate = rate;
  set_up_mixer(machine, rate);
  frame_ready = 0;
  fast_machine = 0;
}

void DriverFixture::idle_until(pc::Nanos t) {
  while (machine.clock.now() < t) pc::idle();
}

std::vector<PortAccess> DriverFixture::writes_from(size_t from) const {
  std::vector<PortAccess> w;
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].write) w.push_back(log[i]);
  return w;
}

}  // namespace sound_test

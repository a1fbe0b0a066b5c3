#pragma once
// The test machine with the sound driver's surroundings: a recorder on the ports it drives, the
// bytes the DAC plays, and the mixer with a song stand-in that makes block k of bytes 80h + k.
#include <cstdint>
#include <string>
#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/sb_driver.h"
#include "tests/support/test_machine.h"

namespace sound_test {

struct PortAccess {
  uint16_t port;
  uint8_t value;
  bool write;
  bool operator==(const PortAccess&) const = default;
};

// Passes every access on to the device behind it and keeps a log.
class PortRecorder : public pc::PortDevice {
 public:
  PortRecorder(pc::PortDevice& device, std::vector<PortAccess>& log) : device_(device), log_(log) {}
  uint8_t in(uint16_t port) override {
    const uint8_t v = device_.in(port);
    log_.push_back({port, v, false});
    return v;
  }
  void out(uint16_t port, uint8_t value) override {
    log_.push_back({port, value, true});
    device_.out(port, value);
  }

 private:
  pc::PortDevice& device_;
  std::vector<PortAccess>& log_;
};

// One call of the mixer as the driver made it.
struct MixCall {
  pc::Nanos at;
  pc::FarPtr out;
  uint16_t samples;
  bool interrupts_enabled;
};

struct Played {
  pc::Nanos at;
  uint8_t value;
};

extern std::vector<MixCall> mix_calls;

struct DriverFixture {
  explicit DriverFixture(uint16_t rate, const pc::MachineConfig& config = {});
  // Runs the machine's foreground idle until virtual time `t`.
  void idle_until(pc::Nanos t);
  // Writes to the given port, in order, from log entry `from` on.
  std::vector<PortAccess> writes_from(size_t from) const;

  test_support::TestMachine t;
  pc::Machine& machine = t.machine();
  std::vector<PortAccess> log;
  std::vector<Played> played;
  PortRecorder dma_ports{machine.dma, log}, pic_ports{machine.pic, log},
      dsp_ports{machine.dsp, log};
};

}  // namespace sound_test

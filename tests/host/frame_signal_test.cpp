// The show's wait_frame waits for the frame signal for as long as it takes; the show's host ends
// a wait that has lasted its timeout in machine time, and only such a wait.
#include <gtest/gtest.h>

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "host/run/show_host.h"
#include "pc/machine.h"
#include "tests/support/test_machine.h"

namespace {

constexpr pc::Nanos timeout = pc::Nanos(host::frame_signal_timeout_s) * 1000 * pc::ns_per_ms;
using test_support::frame_period;

// The sound interrupt's frame signal, once, at the given machine time.
struct SignalAt : pc::EventSource {
  pc::Machine* machine = nullptr;
  pc::Nanos at = pc::never;
  pc::Nanos next_event() const override { return at; }
  void on_event(pc::Nanos) override {
    machine->memory.write16(frame_ready.address(), 1);
    at = pc::never;
  }
};

TEST(FrameSignal, TheShowsHostEndsAWaitForASignalThatNeverComes) {
  SignalAt signal;  // outlives the machine whose clock knows it
  test_support::TestMachine t;
  pc::Machine& machine = t.machine();
  host::RunOptions options;
  options.headless = true;
  host::ShowHost host(machine, options);
  machine.set_host(&host);
  signal.machine = &machine;
  machine.clock.add_source(&signal);
  fast_machine = 1;

  // A signal that comes just before the timeout ends the wait as it should.
  signal.at = machine.clock.now() + timeout - 2 * frame_period;
  wait_frame();
  EXPECT_GE(machine.clock.now(), timeout - 2 * frame_period);

  // None comes: the host ends the wait at the first frame past the timeout.
  const pc::Nanos began = machine.clock.now();
  EXPECT_THROW(wait_frame(), host::FrameSignalLost);
  EXPECT_GT(machine.clock.now() - began, timeout);
  EXPECT_LE(machine.clock.now() - began, timeout + frame_period);
}

}  // namespace

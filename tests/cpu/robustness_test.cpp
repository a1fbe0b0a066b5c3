// Whatever the bytes, the interpreter stays inside emulated memory and ends with a result or a
// CpuError: random code over random memory, run until it ends, faults or uses up its time.
#include <gtest/gtest.h>

#include <random>

#include "cpu_rig.h"

namespace pc::test {
namespace {

struct OutOfTime {};

TEST(CpuRobustness, RandomBytesEndCleanly) {
  CpuRig rig;
  Deadline deadline;
  rig.clock.add_source(&deadline);
  rig.cpu.set_boundary_hook([&] {
    if (rig.clock.now() >= deadline.at) throw OutOfTime{};
  });
  std::mt19937 rng(7);
  uint8_t* ram = rig.memory.ram();
  int ended = 0, refused = 0, out_of_time = 0;
  // Everything random but the exit stub at F000:0000; each run goes on from what the last left.
  for (uint32_t a = 0; a < Memory::size; ++a) {
    if (a < 0xF0000 || a >= 0xF0004) ram[a] = uint8_t(rng());
  }
  for (int run = 0; run < 3000; ++run) {
    Regs& r = rig.cpu.regs;
    for (uint16_t Regs::*reg : {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di,
                                &Regs::bp, &Regs::sp, &Regs::ds, &Regs::es, &Regs::ss})
      r.*reg = uint16_t(rng());
    r.flags = uint16_t((rng() & 0x0FD5) | 0x0002);
    deadline.at = rig.clock.now() + 2 * ns_per_ms;
    rig.clock.reschedule();
    try {
      rig.cpu.call_far({uint16_t(rng()), uint16_t(rng())});
      ++ended;
    } catch (const CpuError&) {
      ++refused;
    } catch (const OutOfTime&) {
      ++out_of_time;
    }
    EXPECT_FALSE(rig.cpu.running());
  }
  EXPECT_EQ(ended + refused + out_of_time, 3000);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace pc::test

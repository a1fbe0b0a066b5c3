// The machine the show's code acts on is the one a MachineBinding binds, for as long as it lives.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "pc/clib.h"
#include "pc/machine.h"

namespace {

constexpr pc::FarPtr cell{0x0000, 0x2000};

TEST(MachineBinding, TheShowsCodeActsOnTheInnermostBindingAndTheOuterComesBack) {
  pc::Machine outer, inner;
  {
    pc::MachineBinding bound_outer(outer);
    pc::pokeb(cell, 1);
    {
      pc::MachineBinding bound_inner(inner);
      EXPECT_EQ(&pc::Machine::bound(), &inner);
      pc::pokeb(cell, 2);
      {
        pc::MachineBinding again(outer);  // a machine may be bound more than once
        EXPECT_EQ(pc::peekb(cell), 1);
      }
      EXPECT_EQ(pc::peekb(cell), 2);
    }
    EXPECT_EQ(&pc::Machine::bound(), &outer);
    EXPECT_EQ(pc::peekb(cell), 1);
  }
  EXPECT_EQ(outer.memory.read8(cell), 1);
  EXPECT_EQ(inner.memory.read8(cell), 2);
}

TEST(MachineBinding, WithNoneBoundTheShowsCodeIsRefused) {
  pc::Machine machine;  // constructing a machine binds nothing
  EXPECT_THROW(pc::peekb(cell), std::logic_error);
  {
    pc::MachineBinding bound(machine);
    EXPECT_NO_THROW(pc::peekb(cell));
  }
  EXPECT_THROW(pc::machine_time(), std::logic_error);
}

// Either would leave the show's code on a machine that is gone.
TEST(MachineBindingDeathTest, ABoundMachineDestroyedOrBindingsEndingOutOfOrderEndTheProcess) {
  EXPECT_DEATH(
      {
        auto machine = std::make_unique<pc::Machine>();
        pc::MachineBinding bound(*machine);
        machine.reset();
      },
      "a machine was destroyed while bound");
  EXPECT_DEATH(
      {
        pc::Machine machine;
        auto outer = std::make_unique<pc::MachineBinding>(machine);
        auto inner = std::make_unique<pc::MachineBinding>(machine);
        outer.reset();
      },
      "machine bindings ended out of order");
}

}  // namespace

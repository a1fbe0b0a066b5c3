#pragma once
// One scenario run on each of the CPU's execution engines (engine_state.h), and the test failing
// with what they left different.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/engine_state.h"

namespace test_support {

// A scenario builds a machine of its own, lets the engine choose its CPU's way of running,
// runs and returns the state it ends in.
using Scenario = std::function<MachineState(const Engine& engine)>;

// Runs the scenario on every engine; the test fails naming each difference from the reference.
inline void expect_engines_agree(const Scenario& scenario) {
  const std::vector<Engine>& all = engines();
  const MachineState reference = scenario(all.front());
  for (size_t i = 1; i < all.size(); ++i)
    EXPECT_EQ(differences(reference, scenario(all[i])), "")
        << all[i].name << " against the " << all.front().name << " (reference/other)";
}

}  // namespace test_support

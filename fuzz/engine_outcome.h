#pragma once
// What a harness's run left on each CPU engine (tests/support/engine_state.h lists them, the
// reference first), and the check that they all left the same: one that differs is at fault,
// reported and aborted on so that the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/engine_state.h"

namespace fuzz {

// How the run ended, as the harness puts it, and the state it left.
struct Outcome {
  std::string end;
  test_support::MachineState state;
};

// One outcome per engine of test_support::engines(), in that order.
inline void expect_alike(const std::vector<Outcome>& outcomes) {
  const std::vector<test_support::Engine>& all = test_support::engines();
  const Outcome& reference = outcomes.front();
  for (size_t i = 1; i < outcomes.size(); ++i) {
    const Outcome& other = outcomes[i];
    std::string differences = test_support::differences(reference.state, other.state);
    if (other.end != reference.end)
      differences += " end '" + reference.end + "'/'" + other.end + "'";
    if (differences.empty()) continue;
    std::fprintf(stderr, "the %s differs from the %s (reference/other):%s\n", all[i].name,
                 all.front().name, differences.c_str());
    std::abort();
  }
}

}  // namespace fuzz

#pragma once
// What a harness's run left on each CPU engine (tests/support/engine_state.h lists them, the
// reference first), and the check that every other left the same as the reference: one that
// differs is at fault, reported and aborted on so that the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/engine_state.h"

namespace fuzz {

// How the run ended, as the harness puts it, and the state it left, seen where it lies.
struct Outcome {
  std::string end;
  test_support::StateView state;
};

// `run(engine, outcome)` runs the input on engine `engine` of test_support::engines() and
// leaves its machine as the run left it, which `outcome` sees; `put_back(engine)` then makes
// that machine ready for the next input. The reference's machine stays as its run left it
// while each other engine is run, compared with it and put back: the machines' megabytes are
// compared where they lie instead of copied, and no two translators live at once (each takes
// the tables and code buffer the one before left).
template <class Run, class PutBack>
void expect_engines_alike(Run run, PutBack put_back) {
  const std::vector<test_support::Engine>& all = test_support::engines();
  static Outcome reference, other;  // their buffers kept from input to input
  run(size_t(0), reference);
  for (size_t i = 1; i < all.size(); ++i) {
    run(i, other);
    std::string differences = test_support::differences(reference.state, other.state);
    if (other.end != reference.end)
      differences += " end '" + reference.end + "'/'" + other.end + "'";
    if (!differences.empty()) {
      std::fprintf(stderr, "the %s differs from the %s (reference/other):%s\n", all[i].name,
                   all.front().name, differences.c_str());
      std::abort();
    }
    put_back(i);
  }
  put_back(size_t(0));
}

}  // namespace fuzz

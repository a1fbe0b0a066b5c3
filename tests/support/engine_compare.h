#pragma once
// One scenario run on the reference engine and on one other engine (engine_state.h), and the test
// failing with what they left different. A suite over the compared engines has a case per engine,
// so `ctest -j` runs the engines side by side; each case runs the reference itself.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/engine_state.h"

namespace test_support {

// How a parametrized test names its engine in its output.
inline void PrintTo(const Engine& e, std::ostream* os) {
  *os << e.name;
}

// Test names for suites over the engines, and over a table of cases (each with a `name`) and
// the engines.
inline std::string engine_name(const Engine& e) {
  std::string name = e.name;
  for (char& c : name)
    if (c == ' ' || c == '-') c = '_';
  return name;
}
template <class Info>
std::string case_and_engine(const Info& info) {
  return std::string(std::get<0>(info.param).name) + "_" + engine_name(std::get<1>(info.param));
}

// A scenario builds a machine of its own, lets the engine choose its CPU's way of running,
// runs and returns the state it ends in.
using Scenario = std::function<MachineState(const Engine& engine)>;

// Runs the scenario on the reference, then on `engine`; the test fails naming each difference.
inline void expect_engine_agrees(const Engine& engine, const Scenario& scenario) {
  const Engine& reference = engines().front();
  const MachineState expected = scenario(reference);
  EXPECT_EQ(differences(expected, scenario(engine)), "")
      << engine.name << " against the " << reference.name << " (reference/other)";
}

}  // namespace test_support

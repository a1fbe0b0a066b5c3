// Every execution engine runs random instruction sequences exactly as the generic path does:
// registers, all flags (the undefined ones too), memory, instructions run and virtual time to
// the nanosecond, and the boundaries a periodic event meets, also where a sequence stores over its
// own code, faults or runs away. Each runs twice, the second time over what the first left. A
// case per table entry and engine, each beside a run of the reference of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "random_code.h"
#include "tests/support/engine_compare.h"

namespace pc::test {
namespace {

using test_support::Engine;
using test_support::engines;

constexpr uint16_t code_seg = 0x0800;
constexpr unsigned first_data_seg = 0x1800, data_segs = 0xD000 - first_data_seg;

// Ends a case at its deadline: a sequence whose stores hit its own code may loop or run on.
struct Runaway {};

// One rig per engine, each keeping its memory from case to case: while the engines agree, the
// rigs stay equal. A periodic event cuts the runs; the hook notes where it came.
struct EngineRig {
  CpuRig rig;
  Deadline deadline;
  Ticks ticks;
  std::string boundaries;
  explicit EngineRig(const Engine& engine) {
    engine.select(rig.cpu);
    rig.clock.add_source(&deadline);
    rig.clock.add_source(&ticks);
    rig.cpu.set_boundary_hook([this] {
      if (rig.clock.now() >= deadline.at) throw Runaway{};
      char text[40];
      std::snprintf(text, sizeof text, " %lld %04X", static_cast<long long>(rig.clock.now()),
                    rig.cpu.regs.ip);
      boundaries += text;
      rig.clock.run_due();
    });
  }
  // Loads the code and runs it twice, the second time through whatever the first run left
  // cached or translated of it. How the runs ended ("" at the RETF, else the fault or "ran
  // away") and the boundaries the event met.
  std::string run(uint16_t seg, const Bytes& code, const Regs& start, Nanos period) {
    rig.load(seg, 0, code);
    return run_once(seg, start, period) + "; " + run_once(seg, start, period);
  }
  std::string run_once(uint16_t seg, const Regs& start, Nanos period) {
    rig.cpu.regs = start;
    deadline.at = rig.clock.now() + ns_per_ms;
    ticks.start(rig.clock, period);
    rig.clock.reschedule();
    boundaries.clear();
    std::string end;
    try {
      rig.cpu.call_far({0, seg});
    } catch (const CpuError& e) {
      end = e.what();
    } catch (const Runaway&) {
      end = "ran away";
    }
    return end + boundaries;
  }
};

struct SequenceCase {
  const char* name;
  bool over_own_code;  // the code lies at DS:0000 and the index registers point into it
  uint32_t seed;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineAgreement : public ::testing::TestWithParam<std::tuple<SequenceCase, Engine>> {};

TEST_P(EngineAgreement, RandomSequencesLeaveTheSameMachine) {
  const SequenceCase& c = std::get<0>(GetParam());
  const Engine& compared = std::get<1>(GetParam());
  std::vector<std::unique_ptr<EngineRig>> rigs;
  for (const Engine& engine : {engines().front(), compared})
    rigs.push_back(std::make_unique<EngineRig>(engine));
  Generator gen(c.seed);
  for (auto& r : rigs) {
    Generator fill(c.seed);
    uint8_t* ram = r->rig.memory.ram();
    for (uint32_t a = 0; a < 0xF0000; ++a) ram[a] = fill.byte();
  }

  constexpr int cases = 4000;
  int faults = 0, runaways = 0;
  std::vector<test_support::MachineState> states(rigs.size());
  for (int n = 0; n < cases; ++n) {
    uint16_t undefined = 0;
    Bytes code = gen.sequence(12, undefined);
    code.push_back(0xCB);
    Regs start;
    for (uint16_t Regs::*r :
         {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di, &Regs::bp})
      start.*r = c.over_own_code ? uint16_t(gen.pick(64)) : gen.word();
    start.sp = uint16_t(0x0100 + 2 * gen.pick(0x7F00));
    start.ds = uint16_t(first_data_seg + gen.pick(data_segs));
    start.es = c.over_own_code ? start.ds : uint16_t(first_data_seg + gen.pick(data_segs));
    start.ss = uint16_t(first_data_seg + gen.pick(data_segs));
    start.flags = uint16_t((gen.word() & (arith | DF | IF)) | 0x0002);
    const uint16_t seg = c.over_own_code ? start.ds : code_seg;
    const Nanos period = Nanos(200 + n * 7919 % 4000);  // leaves the generated cases as they were

    std::vector<std::string> ends;
    for (size_t e = 0; e < rigs.size(); ++e) {
      CpuRig& rig = rigs[e]->rig;
      ends.push_back(rigs[e]->run(seg, code, start, period));
      test_support::snapshot_into(states[e], rig.cpu, rig.memory, rig.clock);
    }
    faults += ends[0].find("at ") != std::string::npos;
    runaways += ends[0].find("ran away") != std::string::npos;
    ASSERT_EQ(ends[1], ends[0]) << "case " << n << " on the " << compared.name;
    ASSERT_EQ(test_support::differences(states[0], states[1]), "")
        << "case " << n << " on the " << compared.name << " (reference/other)";
  }
  // The cases over their own code reach the faults and runaways too.
  if (c.over_own_code) {
    EXPECT_GT(faults + runaways, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , EngineAgreement,
    ::testing::Combine(::testing::Values(SequenceCase{"apart_from_their_code", false, 20260105},
                                         SequenceCase{"over_their_own_code", true, 20260106}),
                       ::testing::ValuesIn(test_support::compared_engines())),
    [](const auto& info) { return case_and_engine(info); });

}  // namespace
}  // namespace pc::test

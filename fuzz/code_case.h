#pragma once
// Random code for the interpreter, as the code harnesses take it from their input: the
// registers, where the code lies (anywhere in a segment, across the end of its segment, or in
// the video window) and the code bytes. Every way the interpreter can run code (its engines)
// runs the same case on a machine of its own, and all of them must end alike: registers, memory,
// machine time, instruction count, and how the run ended.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pc/clib.h"
#include "pc/cpu/cpu.h"
#include "tests/support/engine_state.h"

namespace fuzz {

// A case's layout: where the code goes, then twelve register words, then the code.
struct CodeCase {
  enum class Place : uint8_t { in_segment, across_segment_end, in_video_window };
  Place place = Place::in_segment;
  bool graphics = false;  // the whole machine: mode 13h set before the code is placed
  pc::Regs regs;
  std::vector<uint8_t> code;
};

inline CodeCase code_case(const uint8_t* data, size_t size) {
  constexpr size_t header = 3 + 12 * 2;
  uint8_t h[header] = {};
  for (size_t i = 0; i < header && i < size; ++i) h[i] = data[i];
  const auto word = [&h](size_t at) { return uint16_t(h[at] | h[at + 1] << 8); };
  CodeCase c;
  c.place = CodeCase::Place(h[0] % 3);
  c.graphics = h[0] & 0x80;
  pc::Regs& r = c.regs;
  uint16_t* fields[] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di,
                        &r.bp, &r.sp, &r.ds, &r.es, &r.ss, &r.flags};
  for (size_t i = 0; i < 12; ++i) *fields[i] = word(3 + 2 * i);
  r.flags = uint16_t((r.flags & 0x0FD5) | 0x0002);  // the bits FLAGS can hold
  const uint16_t where = word(1);
  switch (c.place) {
    case CodeCase::Place::in_segment:
      r.cs = 0x2000, r.ip = where;
      break;
    case CodeCase::Place::across_segment_end:  // the first 1 to 16 bytes before the wrap
      r.cs = 0x2000, r.ip = uint16_t(0x10000 - 1 - where % 16);
      break;
    case CodeCase::Place::in_video_window:
      r.cs = 0xA000, r.ip = where;
      break;
  }
  if (size > header) c.code.assign(data + header, data + size);
  return c;
}

// The code bytes from CS:IP on, wrapping within the segment as the CPU's fetches do.
template <class Write>
void place_code(const CodeCase& c, Write write) {
  for (size_t i = 0; i < c.code.size() && i < 0x10000; ++i)
    write(pc::FarPtr{uint16_t(c.regs.ip + i), c.regs.cs}, c.code[i]);
}

// How a run ended ("returned", "out of time", or what stopped it) and the state it left.
struct Outcome {
  std::string end;
  test_support::MachineState state;
};

// Runs the case on every engine; one that ends differently from the reference is at fault,
// reported and aborted on so that the fuzzer keeps the input.
inline void compare_engines(const std::function<Outcome(const test_support::Engine&)>& run) {
  const std::vector<test_support::Engine>& all = test_support::engines();
  const Outcome reference = run(all.front());
  for (size_t i = 1; i < all.size(); ++i) {
    const Outcome other = run(all[i]);
    std::string differences = test_support::differences(reference.state, other.state);
    if (other.end != reference.end)
      differences += " end '" + reference.end + "'/'" + other.end + "'";
    if (differences.empty()) continue;
    std::fprintf(stderr, "the %s differs from the %s (reference/other):%s\n", all[i].name,
                 all.front().name, differences.c_str());
    std::abort();
  }
}

// Machine time a case may run for: enough for thousands of instructions, and a loop ends.
inline constexpr pc::Nanos time_per_case = 1 * pc::ns_per_ms;

// Thrown when a case's time is up, by whatever watches the time limit.
struct OutOfTime {};

// Calls the case's code on `cpu`, its registers set, and says how the run ended.
inline std::string call_case(pc::Cpu& cpu, const CodeCase& c) {
  cpu.regs = c.regs;
  std::string end;
  try {
    cpu.call_far({c.regs.ip, c.regs.cs});
    end = "returned";
  } catch (const pc::CpuError& e) {
    end = e.what();
  } catch (const OutOfTime&) {
    end = "out of time";
  } catch (const pc::NoMoreInput&) {
    end = "a keyboard read with no key to come";
  }
  if (cpu.running()) std::abort();  // a run that ended must have unwound
  return end;
}

// The harness's whole work: the input as a case, run on every engine by `run`, which builds a
// machine of its own for each.
using CaseRun = Outcome (*)(const CodeCase&, const test_support::Engine&);
inline int run_on_every_engine(const uint8_t* data, size_t size, CaseRun run) {
  const CodeCase c = code_case(data, size);
  compare_engines([&c, run](const test_support::Engine& engine) { return run(c, engine); });
  return 0;
}

}  // namespace fuzz

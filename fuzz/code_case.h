#pragma once
// Random code for the interpreter, as the code harnesses take it from their input: the
// registers, where the code lies (anywhere in a segment, across the end of its segment, or in
// the video window), how often a clock event cuts the run, and the code bytes. Every way the
// interpreter can run code (its engines) runs the same case twice, the second time over what the
// first left cached or translated, on a machine of its own, and all of them must end alike:
// registers, memory, machine time, instruction count, and how each run ended.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/engine_outcome.h"
#include "pc/clib.h"
#include "pc/cpu/cpu.h"
#include "tests/support/engine_state.h"

namespace fuzz {

// A case's layout: where the code goes, then twelve register words, then the code. The top four
// bits of the FLAGS word, which FLAGS cannot hold, give the period of the clock event.
struct CodeCase {
  enum class Place : uint8_t { in_segment, across_segment_end, in_video_window };
  Place place = Place::in_segment;
  bool graphics = false;  // the whole machine: mode 13h set before the code is placed
  pc::Regs regs;
  pc::Nanos period = 0;  // a clock event this often while it runs; 0: none
  std::vector<uint8_t> code;
};

inline constexpr uint16_t code_segment = 0x2000;
inline constexpr pc::Nanos period_step = 250;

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
  c.period = pc::Nanos(r.flags >> 12) * period_step;
  r.flags = uint16_t((r.flags & 0x0FD5) | 0x0002);  // the bits FLAGS can hold
  const uint16_t where = word(1);
  switch (c.place) {
    case CodeCase::Place::in_segment:
      r.cs = code_segment, r.ip = where;
      break;
    case CodeCase::Place::across_segment_end:  // the first 1 to 16 bytes before the wrap
      r.cs = code_segment, r.ip = uint16_t(0x10000 - 1 - where % 16);
      break;
    case CodeCase::Place::in_video_window:
      r.cs = 0xA000, r.ip = where;
      break;
  }
  if (size > header) c.code.assign(data + header, data + size);
  return c;
}

// What a case's machine leaves free holds HLT, which the interpreter refuses: a jump past the
// code, or a return through a stack the code has moved, ends the run at once rather than after
// thousands of instructions of zeros (each a new region for a translator that translates at
// once). Filled before the machine runs any code.
inline void fill_free_memory(pc::Memory& memory, uint32_t first, uint32_t end) {
  std::fill(memory.ram() + first, memory.ram() + end, uint8_t(0xF4));
}

// The code bytes from CS:IP on, wrapping within the segment as the CPU's fetches do, and a far
// return after them.
template <class Write>
void place_code(const CodeCase& c, Write write) {
  const size_t size = std::min<size_t>(c.code.size(), 0x10000);
  for (size_t i = 0; i < size; ++i)
    write(pc::FarPtr{uint16_t(c.regs.ip + i), c.regs.cs}, c.code[i]);
  if (size < 0x10000) write(pc::FarPtr{uint16_t(c.regs.ip + size), c.regs.cs}, 0xCB);
}

// Machine time a run may take: enough for thousands of instructions, and a loop ends.
inline constexpr pc::Nanos time_per_run = 1 * pc::ns_per_ms;

// Thrown when a run's time is up.
struct OutOfTime {};

// A clock event every so often while a run lasts, and the end of its time: an event that
// throws OutOfTime from inside the event run, which unwinds the CPU as any fault does.
struct RunEvents {
  struct Deadline : pc::EventSource {
    pc::Nanos at = pc::never;
    pc::Nanos next_event() const override { return at; }
    void on_event(pc::Nanos) override { throw OutOfTime{}; }
  } deadline;
  struct Ticks : pc::EventSource {
    pc::Nanos next = pc::never, period = 0;
    pc::Nanos next_event() const override { return next; }
    void on_event(pc::Nanos at) override { next = at + period; }
  } ticks;

  void add_to(pc::Clock& clock) {
    clock.add_source(&deadline);
    clock.add_source(&ticks);
  }
  void start(pc::Clock& clock, pc::Nanos period) {
    deadline.at = clock.now() + time_per_run;
    ticks.period = period;
    ticks.next = period != 0 ? clock.now() + period : pc::never;
    clock.reschedule();
  }
};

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

// The case run twice on `cpu`, `events` started anew for each run.
inline std::string call_twice(pc::Cpu& cpu, pc::Clock& clock, RunEvents& events,
                              const CodeCase& c) {
  events.start(clock, c.period);
  std::string end = call_case(cpu, c);
  const pc::Regs& r = cpu.regs;
  char text[160];
  std::snprintf(text, sizeof text,
                " (ax %04X bx %04X cx %04X dx %04X si %04X di %04X bp %04X sp %04X ds %04X "
                "es %04X ip %04X flags %04X, %lld ns, %llu instructions); ",
                r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.sp, r.ds, r.es, r.ip, r.flags,
                static_cast<long long>(clock.now()),
                static_cast<unsigned long long>(cpu.instructions_executed()));
  end += text;
  events.start(clock, c.period);
  // A run cut off by its time left the machine inside its event run: the next starts with a
  // look at the boundary, which puts that right before any instruction.
  cpu.poll_interrupts();
  return end + call_case(cpu, c);
}

// The harness's whole work: the input as a case, run by a `Rig` of each engine (made once, kept
// for every case): `Rig::run(case, outcome)` puts the case on a machine as it was made and says
// how its runs ended, with the registers, time and instruction count after the first, leaving
// the machine as they left it for the outcome to see; `Rig::put_back()` readies it for the
// next case.
template <class Rig>
int run_on_every_engine(const uint8_t* data, size_t size) {
  static const auto rigs = [] {
    std::vector<std::unique_ptr<Rig>> made;
    for (const test_support::Engine& engine : test_support::engines())
      made.push_back(std::make_unique<Rig>(engine));
    return made;
  }();
  const CodeCase c = code_case(data, size);
  expect_engines_alike([&](size_t engine, Outcome& out) { rigs[engine]->run(c, out); },
                       [&](size_t engine) { rigs[engine]->put_back(); });
  return 0;
}

}  // namespace fuzz

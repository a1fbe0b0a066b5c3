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
#include <string_view>
#include <vector>

#include "pc/cpu/cpu.h"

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

// How a run ended and what it left.
struct Outcome {
  std::string end;  // "returned", "out of time", or what stopped it
  pc::Regs regs;
  pc::Nanos time = 0;
  uint64_t instructions = 0, segment_wraps = 0;
  size_t memory = 0;  // a hash of the RAM

  bool operator==(const Outcome& o) const {
    const auto same_regs = [](const pc::Regs& a, const pc::Regs& b) {
      return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si &&
             a.di == b.di && a.bp == b.bp && a.sp == b.sp && a.cs == b.cs && a.ds == b.ds &&
             a.es == b.es && a.ss == b.ss && a.ip == b.ip && a.flags == b.flags;
    };
    return end == o.end && same_regs(regs, o.regs) && time == o.time &&
           instructions == o.instructions && segment_wraps == o.segment_wraps && memory == o.memory;
  }
  std::string describe() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s; ax %04X bx %04X cx %04X dx %04X si %04X di %04X bp %04X sp %04X cs %04X "
                  "ds %04X es %04X ss %04X ip %04X flags %04X; %lld ns, %llu instructions, %llu "
                  "wraps, memory %zx",
                  end.c_str(), regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.bp,
                  regs.sp, regs.cs, regs.ds, regs.es, regs.ss, regs.ip, regs.flags,
                  static_cast<long long>(time), static_cast<unsigned long long>(instructions),
                  static_cast<unsigned long long>(segment_wraps), memory);
    return text;
  }
};

inline size_t hash_of(const uint8_t* bytes, size_t size) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// The interpreter's engines. A new one goes in this list and every code harness runs it.
struct Engine {
  const char* name;
  void (*select)(pc::Cpu&);
};
inline constexpr Engine engines[] = {
    {"the decoded-instruction cache", [](pc::Cpu& cpu) { cpu.set_decode_cache(true); }},
    {"the generic path", [](pc::Cpu& cpu) { cpu.set_decode_cache(false); }},
};

// Runs the case on every engine; a difference is a fault of one of them, reported and aborted
// on so the fuzzer keeps the input.
inline void compare_engines(const std::function<Outcome(const Engine&)>& run) {
  const Outcome first = run(engines[0]);
  for (size_t e = 1; e < std::size(engines); ++e) {
    const Outcome other = run(engines[e]);
    if (other == first) continue;
    std::fprintf(stderr, "engines differ:\n  %s: %s\n  %s: %s\n", engines[0].name,
                 first.describe().c_str(), engines[e].name, other.describe().c_str());
    std::abort();
  }
}

// Machine time a case may run for: enough for thousands of instructions, and a loop ends.
inline constexpr pc::Nanos time_per_case = 1 * pc::ns_per_ms;

struct OutOfTime {};

}  // namespace fuzz

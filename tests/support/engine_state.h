#pragma once
// The CPU's execution engines and what a run on one leaves: an engine may be faster but never
// different, so the registers, the flags, every byte of memory and video memory, the
// instructions run and the virtual time to the nanosecond must match those of the generic path,
// the reference. A new engine adds itself to engines(); the engine tests and the code fuzzers
// run every engine listed here. No test framework here, so the fuzzers can use it too.
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace test_support {

struct Engine {
  const char* name;
  void (*select)(pc::Cpu& cpu);
};

// The reference first, then every engine compared with it.
inline const std::vector<Engine>& engines() {
  static const std::vector<Engine> all = {
      // Each says both which engine runs and whether instructions are cached: a machine may
      // start with either (pc::Machine with the translator on x86-64).
      {"generic path",
       [](pc::Cpu& cpu) {
         cpu.set_engine(pc::CpuEngine::interpreter);
         cpu.set_decode_cache(false);
       }},
      {"decoded-instruction cache",
       [](pc::Cpu& cpu) {
         cpu.set_engine(pc::CpuEngine::interpreter);
         cpu.set_decode_cache(true);
       }},
      // As the program runs it (a CPU starts with the program's setting): code translated
      // where the run loop keeps arriving.
      {"translator",
       [](pc::Cpu& cpu) {
         cpu.set_decode_cache(true);
         cpu.set_engine(pc::CpuEngine::translator);
       }},
      // Code translated every first time the run loop arrives at it (where it can run at all),
      // whatever came before: the most code translated.
      {"translator at once",
       [](pc::Cpu& cpu) {
         cpu.set_decode_cache(true);
         cpu.set_engine(pc::CpuEngine::translator);
         cpu.set_translate_after(0);
       }},
  };
  return all;
}
// Those compared with the reference.
inline std::vector<Engine> compared_engines() {
  return {engines().begin() + 1, engines().end()};
}

// What a run leaves that another engine must leave the same.
struct MachineState {
  pc::Regs regs;
  pc::Nanos now = 0;
  uint64_t instructions = 0;
  uint64_t segment_wraps = 0;
  std::vector<uint8_t> ram;    // the whole 1 MiB
  std::vector<uint8_t> video;  // the VGA's four planes one after another, when there is one
};

// The same, its bytes where they lie: in a snapshot, or in the machine itself while nothing
// runs on it (a fuzzer compares its engines' machines before it puts them back, copying none
// of their megabytes).
struct StateView {
  pc::Regs regs;
  pc::Nanos now = 0;
  uint64_t instructions = 0;
  uint64_t segment_wraps = 0;
  std::span<const uint8_t> ram;
  std::array<std::span<const uint8_t>, 4> planes{};  // empty without a VGA
};

inline StateView view(const pc::Cpu& cpu, const pc::Memory& memory, const pc::Clock& clock,
                      const pc::Vga* vga = nullptr) {
  StateView v{cpu.regs,
              clock.now(),
              cpu.instructions_executed(),
              cpu.segment_wraps(),
              {memory.ram(), pc::Memory::size},
              {}};
  if (vga)
    for (int plane = 0; plane < 4; ++plane) v.planes[plane] = vga->plane(plane);
  return v;
}
inline StateView view(const MachineState& s) {
  StateView v{s.regs, s.now, s.instructions, s.segment_wraps, s.ram, {}};
  if (!s.video.empty())
    for (size_t plane = 0; plane < 4; ++plane)
      v.planes[plane] = std::span(s.video).subspan(plane * 0x10000, 0x10000);
  return v;
}

// Fills `s`, reusing its buffers (a test comparing many short runs takes one per engine). Its
// copies are the C library's memcpy, which AddressSanitizer still checks at its entry: the
// sanitizer's own copy, which an instrumented function's copies go to, moves a byte at a time.
__attribute__((no_sanitize("address"))) inline void snapshot_into(MachineState& s,
                                                                  const pc::Cpu& cpu,
                                                                  const pc::Memory& memory,
                                                                  const pc::Clock& clock,
                                                                  const pc::Vga* vga = nullptr) {
  const StateView v = view(cpu, memory, clock, vga);
  s.regs = v.regs;
  s.now = v.now;
  s.instructions = v.instructions;
  s.segment_wraps = v.segment_wraps;
  s.ram.resize(v.ram.size());
  std::memcpy(s.ram.data(), v.ram.data(), v.ram.size());
  s.video.resize(vga ? 4 * 0x10000 : 0);
  for (size_t plane = 0; plane < 4; ++plane)
    if (!v.planes[plane].empty())
      std::memcpy(s.video.data() + plane * 0x10000, v.planes[plane].data(), v.planes[plane].size());
}
inline MachineState snapshot(const pc::Cpu& cpu, const pc::Memory& memory, const pc::Clock& clock,
                             const pc::Vga* vga = nullptr) {
  MachineState s;
  snapshot_into(s, cpu, memory, clock, vga);
  return s;
}
inline MachineState snapshot(const pc::Machine& m) {
  return snapshot(m.cpu, m.memory, m.clock, &m.vga);
}

namespace engine_compare_detail {

template <class... Args>
void add(std::string& out, const char* format, Args... args) {
  char text[96];
  std::snprintf(text, sizeof text, format, args...);
  out += text;
}

// The bytes of each state, its pieces one after another (RAM whole, or the four planes).
template <size_t N>
void compare_bytes(std::string& out, const char* what,
                   const std::array<std::span<const uint8_t>, N>& ref,
                   const std::array<std::span<const uint8_t>, N>& other) {
  size_t ref_size = 0, other_size = 0;
  bool same = true;
  for (size_t p = 0; p < N; ++p) {
    ref_size += ref[p].size(), other_size += other[p].size();
    same = same && ref[p].size() == other[p].size() &&
           (ref[p].empty() || std::memcmp(ref[p].data(), other[p].data(), ref[p].size()) == 0);
  }
  if (same) return;
  if (ref_size != other_size) return add(out, " %s size %zu/%zu", what, ref_size, other_size);
  size_t first = ref_size, count = 0;
  uint8_t first_ref = 0, first_other = 0;
  for (size_t p = 0, at = 0; p < N; at += ref[p].size(), ++p)
    for (size_t i = 0; i < ref[p].size(); ++i)
      if (ref[p][i] != other[p][i] && count++ == 0)
        first = at + i, first_ref = ref[p][i], first_other = other[p][i];
  add(out, " %s %05zX %02X/%02X (%zu bytes differ)", what, first, first_ref, first_other, count);
}

}  // namespace engine_compare_detail

// Each register but FLAGS that differs, as " name reference/other"; empty when none does.
inline std::string register_differences(const pc::Regs& ref, const pc::Regs& other) {
  std::string out;
  static constexpr struct {
    const char* name;
    uint16_t pc::Regs::*reg;
  } regs[] = {{"ax", &pc::Regs::ax}, {"bx", &pc::Regs::bx}, {"cx", &pc::Regs::cx},
              {"dx", &pc::Regs::dx}, {"si", &pc::Regs::si}, {"di", &pc::Regs::di},
              {"bp", &pc::Regs::bp}, {"sp", &pc::Regs::sp}, {"cs", &pc::Regs::cs},
              {"ds", &pc::Regs::ds}, {"es", &pc::Regs::es}, {"ss", &pc::Regs::ss},
              {"ip", &pc::Regs::ip}};
  for (const auto& r : regs)
    if (ref.*r.reg != other.*r.reg)
      engine_compare_detail::add(out, " %s %04X/%04X", r.name, ref.*r.reg, other.*r.reg);
  return out;
}

// Each flag that differs, as " name reference/other"; empty when none does.
inline std::string flag_differences(uint16_t ref, uint16_t other) {
  std::string out;
  static constexpr struct {
    const char* name;
    uint16_t bit;
  } flags[] = {{"CF", pc::CF}, {"PF", pc::PF}, {"AF", pc::AF}, {"ZF", pc::ZF}, {"SF", pc::SF},
               {"TF", pc::TF}, {"IF", pc::IF}, {"DF", pc::DF}, {"OF", pc::OF}};
  for (const auto& f : flags)
    if ((ref ^ other) & f.bit)
      engine_compare_detail::add(out, " %s %d/%d", f.name, (ref & f.bit) != 0,
                                 (other & f.bit) != 0);
  return out;
}

// Each thing that differs, as " name reference/other"; empty when the states are the same.
inline std::string differences(const StateView& ref, const StateView& other) {
  using engine_compare_detail::add;
  std::string out = register_differences(ref.regs, other.regs) +
                    flag_differences(ref.regs.flags, other.regs.flags);
  if (ref.now != other.now)
    add(out, " clock %lld/%lld ns", static_cast<long long>(ref.now),
        static_cast<long long>(other.now));
  if (ref.instructions != other.instructions)
    add(out, " instructions %llu/%llu", static_cast<unsigned long long>(ref.instructions),
        static_cast<unsigned long long>(other.instructions));
  if (ref.segment_wraps != other.segment_wraps)
    add(out, " segment wraps %llu/%llu", static_cast<unsigned long long>(ref.segment_wraps),
        static_cast<unsigned long long>(other.segment_wraps));
  engine_compare_detail::compare_bytes<1>(out, "memory", {ref.ram}, {other.ram});
  engine_compare_detail::compare_bytes(out, "video", ref.planes, other.planes);
  return out;
}
inline std::string differences(const MachineState& ref, const MachineState& other) {
  return differences(view(ref), view(other));
}

}  // namespace test_support

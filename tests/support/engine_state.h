#pragma once
// The CPU's execution engines and what a run on one leaves: an engine may be faster but never
// different, so the registers, the flags, every byte of memory and video memory, the
// instructions run and the virtual time to the nanosecond must match those of the generic path,
// the reference. A new engine adds itself to engines(); the engine tests and the code fuzzers
// run every engine listed here. No test framework here, so the fuzzers can use it too.
#include <cstdio>
#include <cstring>
#include <functional>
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

// Fills `s`, reusing its buffers (a test comparing many short runs takes one per engine). Its
// copies are the C library's memcpy, which AddressSanitizer still checks at its entry: the
// sanitizer's own copy, which an instrumented function's copies go to, moves a byte at a time,
// and the megabytes a fuzzer's case copies took a tenth of its time.
__attribute__((no_sanitize("address"))) inline void snapshot_into(MachineState& s,
                                                                  const pc::Cpu& cpu,
                                                                  const pc::Memory& memory,
                                                                  const pc::Clock& clock,
                                                                  const pc::Vga* vga = nullptr) {
  s.regs = cpu.regs;
  s.now = clock.now();
  s.instructions = cpu.instructions_executed();
  s.segment_wraps = cpu.segment_wraps();
  s.ram.resize(pc::Memory::size);
  std::memcpy(s.ram.data(), memory.ram(), pc::Memory::size);
  s.video.resize(vga ? 4 * 0x10000 : 0);
  if (vga)
    for (int plane = 0; plane < 4; ++plane)
      std::memcpy(s.video.data() + plane * 0x10000, vga->plane(plane).data(), 0x10000);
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

inline void compare_bytes(std::string& out, const char* what, const std::vector<uint8_t>& ref,
                          const std::vector<uint8_t>& other) {
  if (ref == other) return;
  if (ref.size() != other.size())
    return add(out, " %s size %zu/%zu", what, ref.size(), other.size());
  size_t first = ref.size(), count = 0;
  for (size_t i = 0; i < ref.size(); ++i)
    if (ref[i] != other[i]) {
      if (count++ == 0) first = i;
    }
  if (count != 0)
    add(out, " %s %05zX %02X/%02X (%zu bytes differ)", what, first, ref[first], other[first],
        count);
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
inline std::string differences(const MachineState& ref, const MachineState& other) {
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
  engine_compare_detail::compare_bytes(out, "memory", ref.ram, other.ram);
  engine_compare_detail::compare_bytes(out, "video", ref.video, other.video);
  return out;
}

}  // namespace test_support

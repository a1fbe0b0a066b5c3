// The C library's copies and fills make their bytes in runs: each must leave the machine as the
// same accesses one at a time do, with every event and interrupt on the same nanosecond and
// seeing the same memory, whichever edges (the video window's, a segment's end) the range meets.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pc/clib.h"
#include "pc/machine.h"

namespace {

// An event every 997 ns (so it falls anywhere among 60 and 250 ns accesses) that notes when the
// clock took it and writes a byte into memory; every third one raises IRQ 7.
struct Ticker : pc::EventSource {
  static constexpr pc::Nanos period = 997;
  pc::Machine& machine;
  uint32_t writes_at;
  pc::Nanos next;
  std::vector<pc::Nanos> taken;

  Ticker(pc::Machine& m, uint32_t at) : machine(m), writes_at(at), next(m.clock.now() + period) {}
  pc::Nanos next_event() const override { return next; }
  void on_event(pc::Nanos at) override {
    taken.push_back(machine.clock.now());
    machine.memory.write8(writes_at, uint8_t(taken.size()));
    if (taken.size() % 3 == 0) machine.pic.raise(7);
    next = at + period;
  }
};

// What a run leaves: the time, when each event and interrupt came, RAM and the planes.
struct Outcome {
  pc::Nanos now = 0;
  std::vector<pc::Nanos> events, interrupts;
  std::vector<uint8_t> ram, planes;
  bool operator==(const Outcome&) const = default;
};

// A machine in mode 13h with the ticker writing at `event_writes`, and an IRQ 7 handler that
// stores into `interrupt_writes` through the C library; `fill` sets up memory first, `work` is
// what is compared.
Outcome run(uint32_t event_writes, pc::FarPtr interrupt_writes, const std::function<void()>& work) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  pc::Regs mode{};
  mode.ax = 0x0013;
  pc::int86(0x10, mode);
  for (uint32_t a = 0x50000; a < 0x70000; ++a) machine.memory.write8(a, uint8_t(a * 7 + (a >> 8)));
  for (uint16_t off = 0; off < 4000; ++off) pc::pokeb({off, 0xA000}, uint8_t(off ^ 0x5A));
  Outcome out;
  pc::setvect(0x0F, pc::native_entry(
                        [&] {
                          out.interrupts.push_back(machine.clock.now());
                          pc::pokeb(interrupt_writes, uint8_t(out.interrupts.size()));
                          pc::outp(pc::Pic::master_command, pc::Pic::end_of_interrupt);
                        },
                        pc::EntryReturn::interrupt_return));
  machine.pic.master_mask = 0x7F;
  Ticker ticker(machine, event_writes);
  machine.clock.add_source(&ticker);
  work();
  out.now = machine.clock.now();
  out.events = ticker.taken;
  out.ram.assign(machine.memory.ram(), machine.memory.ram() + pc::Memory::size);
  for (int p = 0; p < 4; ++p)
    for (uint32_t off = 0; off < 0x10000; ++off)
      out.planes.push_back(machine.vga.plane_byte(p, uint16_t(off)));
  return out;
}

struct Case {
  std::string name;
  uint32_t event_writes;  // linear address the events write
  pc::FarPtr interrupt_writes;
  std::function<void()> in_runs, one_at_a_time;
};

std::vector<Case> cases() {
  using pc::FarPtr;
  std::vector<Case> list;
  const auto copy = [&list](std::string name, FarPtr dst, FarPtr src, uint16_t n) {
    list.push_back({name, src.linear() + n / 2, dst + uint16_t(n / 3),
                    [=] { pc::far_memcpy(dst, src, n); },
                    [=] {
                      for (uint16_t i = 0; i < n; ++i) pc::pokeb(dst + i, pc::peekb(src + i));
                    }});
  };
  copy("copy_within_ram", {0x0010, 0x6000}, {0x0000, 0x5000}, 3000);
  copy("copy_into_the_window_across_its_start", {0xFE00, 0x9000}, {0x0100, 0x5000}, 1200);
  copy("copy_out_of_the_window", {0x0000, 0x6000}, {0x0000, 0xA000}, 2000);
  copy("copy_onto_itself_a_byte_on", {0x0001, 0x5000}, {0x0000, 0x5000}, 700);
  copy("copy_across_the_segments_end", {0xFF00, 0x6000}, {0xFF80, 0x5000}, 600);
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(5000);
    for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i * 13);
    return d;
  }();
  const uint8_t* program_data = data.data();
  list.push_back({"program_data_across_the_segments_end",
                  0x5F000,
                  {0x0100, 0x5000},
                  [=] {
                    pc::far_memcpy({0xF000, 0x5000}, program_data, 5000);
                  },
                  [=] {
                    for (uint16_t i = 0; i < 5000; ++i)
                      pc::pokeb(FarPtr{0xF000, 0x5000} + i, program_data[i]);
                  }});
  list.push_back({"fill_into_the_window",
                  0x9FF80,
                  {0x0040, 0xA000},
                  [] {
                    pc::far_memset({0xFF00, 0x9000}, 0xC3, 900);
                  },
                  [] {
                    for (uint16_t i = 0; i < 900; ++i) pc::pokeb(FarPtr{0xFF00, 0x9000} + i, 0xC3);
                  }});
  const auto words = [&list](std::string name, uint32_t event_writes, FarPtr dst, uint16_t value,
                             uint16_t n) {
    list.push_back({name, event_writes, dst + 16, [=] { pc::far_memset16(dst, value, n); },
                    [=] {
                      for (uint16_t i = 0; i < n; ++i) pc::pokew(dst + uint16_t(2 * i), value);
                    }});
  };
  words("words_across_the_segments_end", 0x5FFFF, {0xFF01, 0x5000}, 0xBEEF, 400);
  words("words_into_the_window", 0x9FFF0, {0xFFF1, 0x9000}, 0x1234, 300);
  // Records of four bytes, three of them rewritten from what they held (the event's and the
  // interrupt's bytes among them), some cut by the segment's end or the window's edge.
  static constexpr auto change = [](uint8_t* b) {
    const uint8_t first = b[0];
    b[0] = uint8_t(b[2] + 1);
    b[1] ^= first;
    b[2] = uint8_t(first >> 1);
  };
  const auto records = [&list](std::string name, uint32_t event_writes, FarPtr table, uint16_t n) {
    list.push_back({name, event_writes, table + 4 * 20 + 1,
                    [=] { pc::far_rewrite(table, n, 4, 3, change); },
                    [=] {
                      for (uint16_t r = 0; r < n; ++r) {
                        const FarPtr record = table + uint16_t(4 * r);
                        uint8_t b[3];
                        for (uint16_t i = 0; i < 3; ++i) b[i] = pc::peekb(record + i);
                        change(b);
                        for (uint16_t i = 0; i < 3; ++i) pc::pokeb(record + i, b[i]);
                      }
                    }});
  };
  records("records_across_the_segments_end", 0x5FF82, {0xFF02, 0x5000}, 300);
  records("records_into_the_window", 0x9FF42, {0xFF02, 0x9000}, 400);
  return list;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class FarMemory : public ::testing::TestWithParam<Case> {};

TEST_P(FarMemory, InRunsLeavesTheMachineAsOneAccessAtATime) {
  const Case& c = GetParam();
  const Outcome runs = run(c.event_writes, c.interrupt_writes, c.in_runs);
  const Outcome single = run(c.event_writes, c.interrupt_writes, c.one_at_a_time);
  ASSERT_GT(single.events.size(), 10u);
  ASSERT_GT(single.interrupts.size(), 3u);
  EXPECT_EQ(runs.now, single.now);
  EXPECT_EQ(runs.events, single.events);
  EXPECT_EQ(runs.interrupts, single.interrupts);
  EXPECT_TRUE(runs.ram == single.ram);
  EXPECT_TRUE(runs.planes == single.planes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FarMemory, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

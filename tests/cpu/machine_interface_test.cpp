// How the interpreter meets the machine: the native bridge and nested runs, the instruction
// boundary (events, interrupts, STI), time charged per instruction, refused instructions, and
// code that is written while it runs.
#include <gtest/gtest.h>

#include "cpu_rig.h"
#include "pc/cpu/cost.h"

namespace pc::test {
namespace {

struct Alarm : EventSource {
  Nanos at = never;
  int fired = 0;
  Nanos next_event() const override { return at; }
  void on_event(Nanos) override { ++fired, at = never; }
};

class CpuMachine : public ::testing::TestWithParam<test_support::Engine> {};

TEST_P(CpuMachine, NativeFunctionsNestRuns) {
  CpuRig rig(GetParam());
  // Interpreted code at 2100:0000 adds 10 to AX and returns far.
  rig.load(0x2100, 0, {0x05, 0x0A, 0x00, 0xCB});
  int depth_inside = 0;
  const FarPtr native = rig.cpu.add_native(
      [&] {
        depth_inside = rig.cpu.running() ? 1 : 0;
        rig.cpu.call_far({0, 0x2100});  // a nested run from inside a native function
        rig.cpu.regs.ax = uint16_t(rig.cpu.regs.ax * 2);
      },
      Cpu::StubReturn::far_return);
  rig.cpu.regs.ax = 1;
  rig.run({0x9A, uint8_t(native.off), uint8_t(native.off >> 8), uint8_t(native.seg),
           uint8_t(native.seg >> 8),  // call far native
           0x40});                    // inc ax
  EXPECT_EQ(depth_inside, 1);
  EXPECT_EQ(rig.cpu.regs.ax, (1 + 10) * 2 + 1);
  EXPECT_FALSE(rig.cpu.running());
}

TEST_P(CpuMachine, HardwareInterruptFromCpp) {
  CpuRig rig(GetParam());
  const FarPtr handler =
      rig.cpu.add_native([&] { rig.cpu.regs.bx = 0x77; }, Cpu::StubReturn::interrupt_return);
  rig.memory.write16(0x0F * 4, handler.off);
  rig.memory.write16(0x0F * 4 + 2, handler.seg);
  rig.cpu.regs.flags = 0x0002 | IF | ZF;
  const uint16_t sp = rig.cpu.regs.sp;
  rig.cpu.interrupt(0x0F);
  EXPECT_EQ(rig.cpu.regs.bx, 0x77);
  EXPECT_EQ(rig.cpu.regs.flags, 0x0002 | IF | ZF);
  EXPECT_EQ(rig.cpu.regs.sp, sp);
}

TEST_P(CpuMachine, BoundaryHookRunsWhenAnEventIsDueAndCanDivert) {
  CpuRig rig(GetParam());
  Alarm alarm;
  rig.clock.add_source(&alarm);
  // Interrupt handler at 2100:0000: mov cx,0BEEFh ; iret.
  rig.load(0x2100, 0, {0xB9, 0xEF, 0xBE, 0xCF});
  rig.memory.write16(0x08 * 4, 0x0000);
  rig.memory.write16(0x08 * 4 + 2, 0x2100);
  int hooks = 0;
  rig.cpu.set_boundary_hook([&] {
    ++hooks;
    rig.clock.run_due();
    rig.clock.reschedule();
    rig.cpu.take_interrupt(0x08);
  });
  alarm.at = 1;  // due after the first instruction
  rig.clock.reschedule();
  rig.run({0x40, 0x40, 0x40});
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(alarm.fired, 1);
  EXPECT_EQ(rig.cpu.regs.cx, 0xBEEF);
  EXPECT_EQ(rig.cpu.regs.ax, 3);
}

TEST_P(CpuMachine, StiLetsInterruptsInAfterTheNextInstruction) {
  CpuRig rig(GetParam());
  std::vector<uint16_t> polled_at;
  rig.cpu.set_boundary_hook([&] { polled_at.push_back(rig.cpu.regs.ip); });
  rig.run({0xFB, 0x90, 0x90});  // sti ; nop ; nop
  ASSERT_EQ(polled_at.size(), 1u);
  EXPECT_EQ(polled_at[0], 2);  // after the NOP that follows STI
}

TEST_P(CpuMachine, RepeatedStringLetsEventsInBetweenRepetitions) {
  CpuRig rig(GetParam());
  Alarm alarm;
  rig.clock.add_source(&alarm);
  std::vector<uint16_t> cx_at_hook;
  rig.cpu.set_boundary_hook([&] {
    cx_at_hook.push_back(rig.cpu.regs.cx);
    rig.clock.run_due();
  });
  alarm.at = 50 * cost::ns_per_cycle;
  rig.clock.reschedule();
  rig.cpu.regs.cx = 100;
  rig.cpu.regs.ax = 0x11;
  rig.run({0x26, 0xF3, 0xAA});  // es: rep stosb, resumed from its first prefix
  ASSERT_EQ(cx_at_hook.size(), 1u);
  EXPECT_GT(cx_at_hook[0], 0);
  EXPECT_LT(cx_at_hook[0], 100);
  EXPECT_EQ(rig.cpu.regs.cx, 0);
  EXPECT_EQ(rig.cpu.regs.di, 100);
  EXPECT_EQ(rig.byte_at(CpuRig::extra_seg, 99), 0x11);
}

TEST_P(CpuMachine, EachInstructionChargesItsCost) {
  CpuRig rig(GetParam());
  rig.run({0x90, 0x90});  // nop ; nop ; retf ; then the exit trap
  const auto& p = cost::profile.by_opcode;
  EXPECT_EQ(rig.clock.now(), (2 * p[0x90].reg + p[0xCB].reg + p[0xF1].reg) * cost::ns_per_cycle);
  EXPECT_EQ(rig.cpu.instructions_executed(), 4u);
}

TEST_P(CpuMachine, RefusedInstructionsNameTheirAddressAndBytes) {
  struct Case {
    Bytes code;
    const char* message;
  };
  const Case cases[] = {
      {{0x90, 0x0F, 0x0B}, "unimplemented instruction at 2000:0001, bytes 0F 0B"},
      {{0xD8, 0xC0}, "unimplemented instruction at 2000:0000, bytes D8 C0"},  // FPU
      {{0x8E, 0xC8}, "unimplemented instruction at 2000:0000, bytes 8E C8"},  // mov cs,ax
      {{0xFF, 0xFF}, "unimplemented instruction at 2000:0000, bytes FF FF"},
      {{0xF1, 0x99, 0x00}, "trap to an unknown native function at 2000:0000, bytes F1 99 00"},
      {Bytes(20, 0x26), "instruction too long at 2000:0000, bytes 26 26"},
  };
  for (const Case& c : cases) {
    CpuRig rig(GetParam());
    try {
      rig.run(c.code);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const CpuError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message);
    }
    EXPECT_FALSE(rig.cpu.running());
  }
}

TEST_P(CpuMachine, CodeRunsAsWrittenWhileItRuns) {
  CpuRig rig(GetParam());
  // mov byte cs:[0007],42h patches the immediate of the mov al that follows it.
  rig.run({0x2E, 0xC6, 0x06, 0x07, 0x00, 0x42, 0xB0, 0x00});
  EXPECT_EQ(rig.cpu.regs.ax & 0xFF, 0x42);
}

struct RecordingWindow : VideoWindow {
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  uint8_t read(uint32_t offset) override { return uint8_t(offset); }
  void write(uint32_t offset, uint8_t v) override { writes.emplace_back(offset, v); }
};

TEST_P(CpuMachine, VideoWindowGoesToTheDevice) {
  CpuRig rig(GetParam());
  RecordingWindow window;
  rig.memory.map_video(&window);
  rig.cpu.regs.es = 0xA000;
  rig.cpu.regs.di = 0x0140;
  rig.cpu.regs.ax = 0x0201;
  rig.run({0xAB,                            // stosw
           0x26, 0x8A, 0x1E, 0x33, 0x00});  // mov bl,es:[0033]
  ASSERT_EQ(window.writes.size(), 2u);
  EXPECT_EQ(window.writes[0], (std::pair<uint32_t, uint8_t>{0x140, 0x01}));
  EXPECT_EQ(window.writes[1], (std::pair<uint32_t, uint8_t>{0x141, 0x02}));
  EXPECT_EQ(rig.cpu.regs.bx & 0xFF, 0x33);
  // Text memory at B8000h is the same window's second half.
  rig.cpu.regs.es = 0xB800;
  rig.cpu.regs.di = 0x0002;
  rig.run({0xAA});  // stosb
  EXPECT_EQ(window.writes.back(), (std::pair<uint32_t, uint8_t>{0x18002, 0x01}));
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuMachine, ::testing::ValuesIn(test_support::engines()),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace pc::test

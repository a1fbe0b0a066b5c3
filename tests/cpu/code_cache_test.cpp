// The instruction cache must never run stale bytes: code rewritten from C++ between calls,
// immediates patched while a routine is in use, and code that rewrites the instruction it is
// about to reach all run as they are in memory.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace pc::test {
namespace {

constexpr uint16_t code_seg = CpuRig::code_seg;

struct Rewrite {
  const char* name;
  Bytes first, second;
  uint16_t ax_after_first, ax_after_second;
};

class CpuCodeCacheRewrite
    : public ::testing::TestWithParam<std::tuple<Rewrite, test_support::Engine>> {};

// Each routine runs once (and is cached), is overwritten in place through pc::Memory, as the
// scenes rewrite their generated routines, and runs again.
TEST_P(CpuCodeCacheRewrite, RunsTheNewBytes) {
  const Rewrite& c = std::get<0>(GetParam());
  CpuRig rig(std::get<1>(GetParam()));
  for (const auto& [code, ax] :
       {std::pair{c.first, c.ax_after_first}, {c.second, c.ax_after_second}}) {
    rig.cpu.regs.ax = 0;
    rig.run(code);
    EXPECT_EQ(rig.cpu.regs.ax, ax);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CpuCodeCacheRewrite,
    ::testing::Combine(
        ::testing::Values(
            Rewrite{"same_length", {0xB8, 0x34, 0x12}, {0xB8, 0x78, 0x56}, 0x1234, 0x5678},
            // MOV AX,imm16 becomes INC AX; MOV AL,imm8: the old entry's operand bytes now start
            // other instructions.
            Rewrite{"shorter_instructions", {0xB8, 0x34, 0x12}, {0x40, 0xB0, 0x07}, 0x1234, 0x0007},
            Rewrite{"longer_instruction", {0x40, 0x40, 0x40}, {0x05, 0x00, 0x01}, 0x0003, 0x0100},
            // A routine cut short: its RETF now comes where an instruction was.
            Rewrite{"shorter_routine", {0x40, 0x40, 0x40, 0x40}, {0x40}, 0x0004, 0x0001}),
        ::testing::ValuesIn(test_support::engines())),
    [](const auto& info) { return case_and_engine(info); });

class CpuCodeCache : public ::testing::TestWithParam<test_support::Engine> {};

// The mixer's steps are the immediates of ADD word [m],imm16 and ADC BX,imm16, rewritten by
// word stores from C++ between calls.
TEST_P(CpuCodeCache, PatchedImmediatesTakeEffectAtTheNextRun) {
  CpuRig rig(GetParam());
  const Bytes code = {0x81, 0x06, 0x10, 0x00, 0x00, 0x00,  // add word [10h],imm16
                      0x81, 0xD3, 0x00, 0x00,              // adc bx,imm16
                      0xCB};
  rig.load(code_seg, 0, code);
  rig.memory.write16(FarPtr{0x10, CpuRig::data_seg}, 0);
  Regs& r = rig.cpu.regs;
  r.bx = 0;
  const uint16_t fractions[] = {0x8000, 0x8000, 0x4000, 0xC000};
  const uint16_t integers[] = {1, 2, 3, 4};
  uint32_t position = 0;
  for (size_t i = 0; i < 4; ++i) {
    rig.memory.write16(FarPtr{4, code_seg}, fractions[i]);
    rig.memory.write16(FarPtr{8, code_seg}, integers[i]);
    rig.cpu.call_far({0, code_seg});
    position += uint32_t(integers[i]) << 16 | fractions[i];
    EXPECT_EQ(rig.word_at(CpuRig::data_seg, 0x10), uint16_t(position)) << i;
    EXPECT_EQ(r.bx, uint16_t(position >> 16)) << i;
  }
}

// An instruction whose bytes straddle two cache pages is forgotten when either page is written.
TEST_P(CpuCodeCache, InstructionAcrossAPageBoundaryIsForgottenByItsLastByte) {
  CpuRig rig(GetParam());
  const uint16_t at = 0x00FE;  // MOV AX,imm16 at FEh-100h: the high byte is on the next page
  rig.load(code_seg, at, {0xB8, 0x34, 0x12, 0xCB});
  rig.cpu.call_far({at, code_seg});
  EXPECT_EQ(rig.cpu.regs.ax, 0x1234);
  rig.memory.write8(FarPtr{0x0100, code_seg}, 0x56);
  rig.cpu.call_far({at, code_seg});
  EXPECT_EQ(rig.cpu.regs.ax, 0x5634);
}

struct SelfPatch {
  const char* name;
  Bytes code;
  uint16_t expected_bx;
};

class CpuCodeCacheSelfPatch
    : public ::testing::TestWithParam<std::tuple<SelfPatch, test_support::Engine>> {};

// The routine patches the operand of MOV AL,11h (at offset `top`) while it runs: the next
// execution of that instruction, right after or a loop iteration later, loads the new value.
TEST_P(CpuCodeCacheSelfPatch, RunsThePatchedInstruction) {
  const SelfPatch& c = std::get<0>(GetParam());
  CpuRig rig(std::get<1>(GetParam()));
  Regs& r = rig.cpu.regs;
  r.bx = 0;
  r.es = code_seg;
  r.ax = 0x2222;
  r.flags &= uint16_t(~DF);
  rig.run(c.code);
  EXPECT_EQ(r.bx, c.expected_bx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CpuCodeCacheSelfPatch,
    ::testing::Combine(
        ::testing::Values(
            // mov byte [cs:7],22h; mov al,11h; add bl,al: the store hits the very next instruction.
            SelfPatch{"byte_store_to_the_next_instruction",
                      {0x2E, 0xC6, 0x06, 0x07, 0x00, 0x22, 0xB0, 0x11, 0x00, 0xC3},
                      0x22},
            // mov di,5; stosb; mov al,11h; add bl,al: STOSB (ES = CS) writes the next operand.
            SelfPatch{"string_store_to_the_next_instruction",
                      {0xBF, 0x05, 0x00, 0xAA, 0xB0, 0x11, 0x00, 0xC3},
                      0x22},
            // mov cx,2; top: mov al,11h; add bl,al; mov byte [cs:top+1],22h; loop top: the
            // patched instruction was already cached by the first iteration.
            SelfPatch{"patch_of_a_cached_instruction_in_a_loop",
                      {0xB9, 0x02, 0x00, 0xB0, 0x11, 0x00, 0xC3, 0x2E, 0xC6, 0x06, 0x04, 0x00, 0x22,
                       0xE2, 0xF4},
                      0x33},
            // mov cx,2; top: mov al,11h; add bl,al; mov word [cs:top],22B0h via AX; loop top.
            SelfPatch{"word_store_over_a_cached_instruction",
                      {0xB9, 0x02, 0x00, 0xB0, 0x11, 0x00, 0xC3, 0xB8, 0xB0, 0x22, 0x2E, 0xA3, 0x03,
                       0x00, 0xE2, 0xF3},
                      0x33}),
        ::testing::ValuesIn(test_support::engines())),
    [](const auto& info) { return case_and_engine(info); });

// One entry serves every CS:IP of its linear address; a relative branch goes by the IP it runs
// at.
TEST_P(CpuCodeCache, SameCodeThroughAnotherSegment) {
  CpuRig rig(GetParam());
  // at 0010h: jmp short +1; inc ax; inc ax; retf
  rig.load(code_seg, 0x10, {0xEB, 0x01, 0x40, 0x40, 0xCB});
  rig.cpu.regs.ax = 0;
  rig.cpu.call_far({0x10, code_seg});
  rig.cpu.call_far({0x00, uint16_t(code_seg + 1)});
  EXPECT_EQ(rig.cpu.regs.ax, 2);
}

struct Alarm : EventSource {
  Nanos at = never;
  Nanos next_event() const override { return at; }
  void on_event(Nanos) override { at = never; }
};

// Cached straight-line code goes from entry to entry without the run loop, and must still stop
// at the first boundary where an event is due: INC AX costs 2 cycles (60 ns), so an event at
// 300 ns is taken after the fifth.
TEST_P(CpuCodeCache, EventDueInStraightLineCodeIsTakenAtItsBoundary) {
  CpuRig rig(GetParam());
  Alarm alarm;
  rig.clock.add_source(&alarm);
  std::vector<uint16_t> ax_at_event;
  rig.cpu.set_boundary_hook([&] {
    if (rig.clock.event_due()) ax_at_event.push_back(rig.cpu.regs.ax);
    rig.clock.run_due();
  });
  Bytes code(12, 0x40);  // INC AX
  code.push_back(0xCB);
  rig.load(code_seg, 0, code);
  for (int run = 0; run < 2; ++run) {  // the second run is all cached entries
    rig.cpu.regs.ax = 0;
    alarm.at = rig.clock.now() + 300;
    rig.clock.reschedule();
    rig.cpu.call_far({0, code_seg});
    EXPECT_EQ(rig.cpu.regs.ax, 12);
  }
  EXPECT_EQ(ax_at_event, (std::vector<uint16_t>{5, 5}));
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuCodeCache, ::testing::ValuesIn(test_support::engines()),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace pc::test

// Every engine against the generic path on a whole machine: random code over random memory,
// run by each (random_code.h's pieces for the whole machine: besides the plain set, CS overrides
// and stores into the running code, displacements near a segment's end, addresses past the first
// megabyte and in the video window of a VGA whose map mask and chain-4 the code sets, loops, port
// I/O, a native function's nested run, any bytes at all), must leave the same registers (all
// flags included), memory, video memory, clock and instruction count, and meet the same
// instruction boundaries: a periodic event whose hook sometimes takes an interrupt and finally
// stops the run is logged with the time and CS:IP of each call. Code that once ran otherwise on
// an engine is kept as fixtures, each run twice over what the first run left translated. The
// random code is a case per engine, each beside a run of the reference of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cpu_rig.h"
#include "pc/vga/vga.h"
#include "random_code.h"

namespace pc::test {
namespace {

constexpr uint16_t code_seg = 0x0800;
constexpr uint16_t handler_seg = 0x0700;  // the interrupt handler
constexpr uint16_t nested_seg = 0x0600;   // what the native function runs
constexpr uint32_t code_linear = uint32_t(code_seg) << 4;

// The hook, called at the periodic event, logs where it came, takes interrupt 8 at every third
// call and stops the run at the tenth (or at the call the case says).
struct Stop {};

// One engine's rig: a CPU with a VGA, the periodic event, a native function that runs machine
// code of its own, and the log of the boundaries it met.
struct EngineRun {
  CpuRig rig;
  Vga vga{rig.clock};
  Ticks ticks;
  std::vector<std::string> log;
  int calls = 0;
  int stop_at = 10;  // 0: never

  explicit EngineRun(const test_support::Engine& engine) : rig(engine) {
    rig.memory.map_video(&vga);
    rig.ports.map(Vga::first_port, Vga::last_port, &vga);
    vga.bios_set_mode(0x13);  // the window at A0000h, chain-4: where the direct stores are
    // Native function 1 (F000:0004): a nested run of a loop at nested_seg:0000.
    rig.cpu.add_native([this] { rig.cpu.call_far({0, nested_seg}); }, Cpu::StubReturn::far_return);
    rig.clock.add_source(&ticks);
    rig.cpu.set_boundary_hook([this] {
      char text[64];
      std::snprintf(text, sizeof text, "%lld %04X:%04X", static_cast<long long>(rig.clock.now()),
                    rig.cpu.regs.cs, rig.cpu.regs.ip);
      log.push_back(text);
      rig.clock.run_due();
      if (++calls == stop_at) throw Stop{};
      if (calls % 3 == 0 && rig.cpu.interrupts_enabled()) rig.cpu.take_interrupt(8);
    });
  }

  // Runs the case at seg:0000; what ended it and the boundaries met, as text.
  std::string run(const Regs& start, Nanos period, uint16_t seg = code_seg) {
    rig.cpu.regs = start;
    ticks.start(rig.clock, period);
    rig.clock.reschedule();
    log.clear();
    calls = 0;
    std::string ended;
    try {
      rig.cpu.call_far({0, seg});
      ended = "returned";
    } catch (const Stop&) {
      ended = "stopped";
    } catch (const CpuError& e) {
      ended = std::string("fault: ") + e.what();
    }
    for (const std::string& boundary : log) ended += "; " + boundary;
    return ended;
  }
  // What the last run left, in buffers kept from run to run.
  const test_support::MachineState& state() {
    test_support::snapshot_into(last, rig.cpu, rig.memory, rig.clock, &vga);
    return last;
  }
  test_support::MachineState last;
  bool translates() const { return rig.cpu.engine() == CpuEngine::translator; }
};

// A rig for each engine, the reference first.
std::vector<std::unique_ptr<EngineRun>> runs_on(const std::vector<test_support::Engine>& engines) {
  std::vector<std::unique_ptr<EngineRun>> runs;
  for (const test_support::Engine& engine : engines)
    runs.push_back(std::make_unique<EngineRun>(engine));
  return runs;
}

std::string hex(const Bytes& bytes) {
  std::string s;
  char text[4];
  for (uint8_t b : bytes) std::snprintf(text, sizeof text, "%02X ", b), s += text;
  return s;
}

class CpuEngines : public ::testing::TestWithParam<test_support::Engine> {};

TEST_P(CpuEngines, RandomCodeRunsAsOnTheReference) {
  const auto runs = runs_on({test_support::engines().front(), GetParam()});
  Generator gen(20250611, true);
  // The same random memory in each; the interrupt handler counts in the code it runs over.
  for (uint32_t a = 0; a < 0xF0000; ++a) {
    const uint8_t v = gen.byte();
    for (const auto& r : runs) r->rig.memory.ram()[a] = v;
  }
  const Bytes handler = {0x2E, 0xFF, 0x06, 0x10, 0x00, 0x50, 0xB0, 0x20, 0x58, 0xCF};
  for (const auto& r : runs) {
    r->rig.load(handler_seg, 0, handler);
    // mov cx,12; top: add ax,cx; loop top; retf
    r->rig.load(nested_seg, 0, {0xB9, 0x0C, 0x00, 0x01, 0xC8, 0xE2, 0xFC, 0xCB});
    r->rig.memory.write16(8 * 4, 0);
    r->rig.memory.write16(8 * 4 + 2, handler_seg);
  }

  constexpr int cases = 3000;
  for (int n = 0; n < cases; ++n) {
    uint16_t undefined = 0;  // every flag is compared here
    Bytes code = gen.sequence(8 + gen.pick(24), undefined);
    code.push_back(0xCB);
    Regs start;
    for (uint16_t Regs::*r :
         {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di, &Regs::bp})
      start.*r = gen.pick(8) ? gen.word() : uint16_t(0xFFFF - gen.pick(4));
    start.sp = uint16_t(gen.pick(8) ? 0x0100 + 2 * gen.pick(0x7F00) : gen.pick(4));
    const auto segment = [&gen] {
      const unsigned kind = gen.pick(10);
      if (kind == 0) return gen.word();
      if (kind < 3) return uint16_t(0xA000 + gen.pick(0x100));  // the video window
      return uint16_t(0x1000 + gen.pick(0xD000));
    };
    start.ds = segment(), start.es = segment(), start.ss = uint16_t(0x1000 + gen.pick(0xD000));
    start.flags = uint16_t((gen.word() & 0x0FD5) | 0x0002);
    const Nanos period = Nanos(200 + gen.pick(20000));
    // The VGA's window takes writes chained, unchained or odd/even, to any planes.
    static constexpr uint8_t memory_modes[] = {0x0E, 0x06, 0x02};
    const uint16_t memory_mode = uint16_t(memory_modes[gen.pick(3)] << 8 | 0x04);
    const uint16_t map_mask = uint16_t(gen.pick(16) << 8 | 0x02);
    for (const auto& r : runs) {
      r->rig.load(code_seg, 0, code);
      r->rig.ports.out16(0x3C4, memory_mode);
      r->rig.ports.out16(0x3C4, map_mask);
    }
    // Twice: the second run finds what the first left cached or translated.
    std::vector<std::string> ended;
    for (const auto& r : runs)
      ended.push_back(r->run(start, period) + " | " + r->run(start, period));
    const char* name = GetParam().name;
    ASSERT_EQ(ended[1], ended[0]) << "case " << n << " on the " << name << ": " << hex(code);
    ASSERT_EQ(test_support::differences(runs[0]->state(), runs[1]->state()), "")
        << "case " << n << " on the " << name << " (reference/other): " << hex(code);
  }
  for (const auto& r : runs) {
    if (r->translates()) {
      const TranslatorStats stats = r->rig.cpu.translator_stats();
      EXPECT_GT(stats.runs, uint64_t(cases));
      EXPECT_GT(stats.instructions, uint64_t(cases) * 10);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuEngines, ::testing::ValuesIn(test_support::compared_engines()),
                         [](const auto& info) { return engine_name(info.param); });

// Forms that take the translator off its plainest paths, each run on every engine from the same
// state, three times with different registers and periodic events: byte registers whose halves the
// host must swap next to an address in BX, words at the end of a segment, the wrap past the first
// megabyte, the video window in both of the VGA's write modes (and code entered in both), the
// stack wrapping, and segments loaded from the entry's registers.
struct Snippet {
  const char* name;
  Bytes code;
};

class CpuEnginesSnippet : public ::testing::TestWithParam<Snippet> {};

TEST_P(CpuEnginesSnippet, RunsTheSameOnEach) {
  const auto runs = runs_on(test_support::engines());
  Bytes code = GetParam().code;
  code.push_back(0xCB);
  for (const auto& r : runs) {
    for (uint32_t a = 0x10000; a < 0x90000; ++a) r->rig.memory.ram()[a] = uint8_t(a * 7 + (a >> 9));
    r->rig.load(code_seg, 0, code);
  }
  for (uint16_t round = 0; round < 3; ++round) {
    Regs start;
    start.ax = uint16_t(0x2345 + 0x1111 * round), start.bx = uint16_t(0x1234 + round);
    start.cx = 3, start.dx = 0x3C4, start.si = uint16_t(0xFFF0 + round), start.di = 0x0100;
    start.bp = 0x0200, start.sp = 0x8000;
    start.ds = 0x4000, start.es = uint16_t(0x5000 + 0x1000 * round), start.ss = 0x3000;
    start.flags = uint16_t(0x0002 | (round == 1 ? 0x0400 : 0));
    const Nanos period = Nanos(1500 + 1500 * round);
    const std::string reference_end = runs[0]->run(start, period);
    const test_support::MachineState reference = runs[0]->state();
    for (size_t e = 1; e < runs.size(); ++e) {
      const char* name = test_support::engines()[e].name;
      EXPECT_EQ(runs[e]->run(start, period), reference_end) << name << " round " << round;
      EXPECT_EQ(test_support::differences(reference, runs[e]->state()), "")
          << name << " round " << round << " (reference/other)";
    }
  }
  for (const auto& r : runs) {
    if (r->translates()) {
      EXPECT_GT(r->rig.cpu.translator_stats().instructions, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CpuEnginesSnippet,
    ::testing::Values(
        // mov byte [bx],55h; xor bh,[bx]; add [bx+si],bl; xchg bh,[bx]; mov [bx],bh;
        // test [bx],bh; cmp bh,[bx+di+4]; mov ah,[bx]; or [bx],ch
        Snippet{"high_byte_registers_next_to_an_address_in_bx",
                {0xC6, 0x07, 0x55, 0x32, 0x3F, 0x00, 0x18, 0x86, 0x3F, 0x88,
                 0x3F, 0x84, 0x3F, 0x3A, 0x79, 0x04, 0x8A, 0x27, 0x08, 0x2F}},
        // mov bx,FFFFh; mov word [bx],1234h; mov ax,[bx]; add word [bx],1; les si,[bx];
        // lds di,[bx-1]
        Snippet{"words_at_the_end_of_a_segment",
                {0xBB, 0xFF, 0xFF, 0xC7, 0x07, 0x34, 0x12, 0x8B, 0x07, 0x83, 0x07, 0x01, 0xC4, 0x37,
                 0xC5, 0x7F, 0xFF}},
        // mov ax,FFFFh; mov ds,ax; mov byte [20h],7; mov al,[20h]; inc word [1Eh]
        Snippet{"past_the_first_megabyte",
                {0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xC6, 0x06, 0x20, 0x00, 0x07, 0xA0, 0x20, 0x00, 0xFF,
                 0x06, 0x1E, 0x00}},
        // out dx,ax (map mask from AX); mov ax,A000h; mov es,ax; stosb; stosw; movsb;
        // mov byte [es:5],3; mov al,[es:5]; mov ah,[es:di]; mov [es:di+2],ah; mov dx,3C4h;
        // mov ax,0E04h; out dx,ax (chain-4); stosb; stosb; movsb; mov [es:9],ch
        Snippet{"the_video_window_in_both_write_modes",
                {0xEF, 0xB8, 0x00, 0xA0, 0x8E, 0xC0, 0xAA, 0xAB, 0xA4, 0x26, 0xC6, 0x06, 0x05, 0x00,
                 0x03, 0x26, 0xA0, 0x05, 0x00, 0x26, 0x8A, 0x25, 0x26, 0x88, 0x65, 0x02, 0xBA, 0xC4,
                 0x03, 0xB8, 0x04, 0x0E, 0xEF, 0xAA, 0xAA, 0xA4, 0x26, 0x88, 0x2E, 0x09, 0x00}},
        // mov ax,0604h; out dx,ax (unchained); mov ax,0B02h; out dx,ax (planes 0, 1 and 3);
        // mov ax,A000h; mov es,ax; stosb; mov [es:di+3],ah; movsb; mov byte [es:7],5
        Snippet{"the_video_window_unchained",
                {0xB8, 0x04, 0x06, 0xEF, 0xB8, 0x02, 0x0B, 0xEF, 0xB8, 0x00, 0xA0, 0x8E, 0xC0,
                 0xAA, 0x26, 0x88, 0x65, 0x03, 0xA4, 0x26, 0xC6, 0x06, 0x07, 0x00, 0x05}},
        // mov dx,3C4h; mov ax,A000h; mov es,ax; mov bx,0E04h; mov si,4; again: mov ax,bx;
        // out dx,ax (chain-4 and unchained by turns); stosb; mov [es:di+5],al; xor bh,8; dec si;
        // jnz again: code made in one of the window's modes entered in the other
        Snippet{
            "the_video_window_chained_and_unchained_by_turns",
            {0xBA, 0xC4, 0x03, 0xB8, 0x00, 0xA0, 0x8E, 0xC0, 0xBB, 0x04, 0x0E, 0xBE, 0x04, 0x00,
             0x89, 0xD8, 0xEF, 0xAA, 0x26, 0x88, 0x45, 0x05, 0x80, 0xF7, 0x08, 0x4E, 0x75, 0xF2}},
        // mov bp,sp; mov sp,1; push ax; push cs; pop bx; pop cx; mov sp,bp
        Snippet{"the_stack_wrapping",
                {0x89, 0xE5, 0xBC, 0x01, 0x00, 0x50, 0x0E, 0x5B, 0x59, 0x89, 0xEC}},
        // mov ds,ax; lodsb; mov es,bx; stosb; lodsw; movsw; cmpsb; scasw
        Snippet{"segments_loaded_from_the_entry_registers",
                {0x8E, 0xD8, 0xAC, 0x8E, 0xC3, 0xAA, 0xAD, 0xA5, 0xA6, 0xAF}}),
    [](const auto& info) { return std::string(info.param.name); });

// Code that once ran otherwise on the translator, run twice with periodic events cutting it.
// Loops whose first string instruction comes before the loop's own CLD or STD, or that load DS
// with the value it had at entry: faults at its own setting (translating on the second arrival)
// and at once. A region made where the loop comes round took the direction (or DS) as known
// there without keying on it, since it is the loop's own on the way round, though the first
// pass runs with the entry's; made again at a budget exit or kept for the second run, it ran
// the other direction.
struct Fixture {
  const char* name;
  Bytes code;  // at CpuRig::code_seg:0000
  void (*set)(Regs& start);
  Nanos period;
  int stop_at;  // the hook's call that stops each run; 0: the code runs to its end
};
void PrintTo(const Fixture& f, std::ostream* os) {
  *os << f.name;
}

const Fixture fixtures[] = {
    // movsw; mov di,1000h; top: nop x3; stosw; nop x4; cld; loop top; retf
    {"stosw_before_the_loops_cld",
     {0xA5, 0xBF, 0x00, 0x10, 0x90, 0x90, 0x90, 0xAB, 0x90, 0x90, 0x90, 0x90, 0xFC, 0xE2, 0xF5,
      0xCB},
     [](Regs& r) { r.cx = 0x3710, r.di = 0x2000, r.flags |= DF; },
     3000,
     2},
    // top: cmpsb; xor byte [cs:0Ah],1; std; nop; nop; inc dx (flipped to inc bx and back);
    // loop top; retf
    {"cmpsb_before_the_loops_std_flipping_its_own_byte",
     {0xA6, 0x2E, 0x80, 0x36, 0x0A, 0x00, 0x01, 0xFD, 0x90, 0x90, 0x42, 0xE2, 0xF3, 0xCB},
     [](Regs& r) { r.cx = 0x41, r.si = 0x3200, r.di = 0x7F00; },
     3000,
     0},
    // mov ax,5000h; mov ds,ax; jmp top; top: nop x3; lodsb; xor bl,al; nop x2; mov ax,4000h;
    // mov ds,ax; loop top; retf
    {"lodsb_before_the_loop_loads_ds",
     {0xB8, 0x00, 0x50, 0x8E, 0xD8, 0xEB, 0x00, 0x90, 0x90, 0x90, 0xAC, 0x30,
      0xC3, 0x90, 0x90, 0xB8, 0x00, 0x40, 0x8E, 0xD8, 0xE2, 0xF1, 0xCB},
     [](Regs& r) { r.cx = 0x3710, r.si = 0x100; },
     3000,
     2},
    // mov ax,9040h; xor byte [cs:1],8; add bx,ax; loop to 0001 (inc ax / dec ax, then nop);
    // retf. Byte 1, an immediate rewritten since it was first translated, is read as the code
    // runs by the MOV, but is the opcode of the loop's first instruction: a region made at
    // 0000 in the second run took it as the MOV's alone, was not dropped by the XOR, and ran
    // the opcode it was made from.
    {"live_immediate_that_is_also_an_opcode",
     {0xB8, 0x40, 0x90, 0x2E, 0x80, 0x36, 0x01, 0x00, 0x08, 0x01, 0xC3, 0xE2, 0xF4, 0xCB},
     [](Regs& r) { r.cx = 0x41; },
     3000,
     0},
};

class CpuEnginesFixture
    : public ::testing::TestWithParam<std::tuple<Fixture, test_support::Engine>> {};

TEST_P(CpuEnginesFixture, RunsTwiceAsTheReferenceDoes) {
  const Fixture& f = std::get<0>(GetParam());
  EngineRun reference(test_support::engines().front()), other(std::get<1>(GetParam()));
  Regs start;
  start.ds = CpuRig::data_seg, start.es = CpuRig::extra_seg;
  start.ss = CpuRig::stack_seg, start.sp = 0xFFF0;
  f.set(start);
  for (EngineRun* r : {&reference, &other}) {
    for (uint32_t a = 0x30000; a < 0x90000; ++a)
      r->rig.memory.ram()[a] = uint8_t((a * 2654435761u) >> 24);
    r->rig.load(CpuRig::code_seg, 0, f.code);
    r->stop_at = f.stop_at;
  }
  for (int round = 1; round <= 2; ++round) {
    const std::string reference_end = reference.run(start, f.period, CpuRig::code_seg);
    EXPECT_EQ(other.run(start, f.period, CpuRig::code_seg), reference_end) << "run " << round;
    EXPECT_EQ(test_support::differences(reference.state(), other.state()), "")
        << "run " << round << " (reference/other)";
  }
}

INSTANTIATE_TEST_SUITE_P(, CpuEnginesFixture,
                         ::testing::Combine(::testing::ValuesIn(fixtures),
                                            ::testing::ValuesIn(test_support::compared_engines())),
                         [](const auto& info) { return case_and_engine(info); });

}  // namespace
}  // namespace pc::test

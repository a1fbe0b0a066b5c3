// Every engine against the generic path: random code over random memory, run by each, must
// leave the same registers (all flags included), memory, clock and instruction count, and meet
// the same instruction boundaries: a periodic event whose hook sometimes takes an interrupt and
// finally stops the run is logged with the time and CS:IP of each call.
//
// The generator covers every form the translator emits code for, with any operand: byte
// registers high and low, all addressing forms with displacements that wrap, segment overrides
// (CS ones too, so code gets rewritten while it runs), words at offset FFFFh, addresses past the
// first megabyte and in the video window (a VGA, whose map mask and chain-4 the code sets), shifts
// by any count, stores into the running code, loops, calls and returns; and, less often, what it
// leaves to the interpreter (I/O, POPF, STI, DIV, string repeats, far transfers, invalid opcodes).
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

namespace pc::test {
namespace {

constexpr uint16_t code_seg = 0x0800;
constexpr uint16_t handler_seg = 0x0700;  // the interrupt handler
constexpr uint16_t nested_seg = 0x0600;   // what the native function runs
constexpr uint32_t code_linear = uint32_t(code_seg) << 4;

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
  uint8_t byte() { return uint8_t(pick(256)); }
  uint16_t word() { return uint16_t(pick(65536)); }

  Bytes sequence(unsigned pieces) {
    Bytes code;
    for (unsigned i = 0; i < pieces; ++i) {
      const Bytes p = pick(6) == 0 ? loop() : piece();
      code.insert(code.end(), p.begin(), p.end());
    }
    return code;
  }

 private:
  void modrm(Bytes& b, unsigned reg, bool avoid_sp) {
    const unsigned mod = pick(4);
    unsigned rm = pick(8);
    if (mod == 3 && avoid_sp && rm == 4) rm = 3;
    b.push_back(uint8_t(mod << 6 | reg << 3 | rm));
    if (mod == 1) b.push_back(byte());
    if (mod == 2 || (mod == 0 && rm == 6))
      b.push_back(byte()), b.push_back(pick(4) ? byte() : 0xFF);
  }
  void prefix(Bytes& b) {
    static constexpr uint8_t prefixes[] = {0x26, 0x2E, 0x36, 0x3E};
    if (pick(3) == 0) b.push_back(prefixes[pick(4)]);
  }
  void imm(Bytes& b, bool word) {
    b.push_back(byte());
    if (word) b.push_back(byte());
  }
  unsigned reg_not_sp() {
    const unsigned r = pick(7);
    return r >= 4 ? r + 1 : r;
  }

  // A piece without control flow (but for what the interpreter keeps).
  Bytes piece() {
    Bytes b;
    const bool word = pick(2);
    switch (pick(26)) {
      case 0:
      case 1:
      case 2: {  // ALU r/m,r and r,r/m
        prefix(b);
        const unsigned dir = pick(2);
        b.push_back(uint8_t(pick(8) << 3 | dir << 1 | word));
        modrm(b, dir && word ? reg_not_sp() : pick(8), word && !dir);
        break;
      }
      case 3:
        b.push_back(uint8_t(pick(8) << 3 | 4 | word));
        imm(b, word);
        break;
      case 4:
      case 5: {  // 80-83
        prefix(b);
        const unsigned form = pick(4);
        b.push_back(uint8_t(0x80 + form));
        modrm(b, pick(8), form & 1);
        imm(b, form == 1);
        break;
      }
      case 6: {  // TEST, NOT, NEG, MUL, IMUL (and now and then DIV)
        prefix(b);
        const unsigned sub =
            pick(10) == 0 ? 6 + pick(2) : std::array<unsigned, 5>{0, 2, 3, 4, 5}[pick(5)];
        b.push_back(word ? 0xF7 : 0xF6);
        modrm(b, sub, word && sub != 4 && sub != 5);
        if (sub == 0) imm(b, word);
        break;
      }
      case 7: {  // INC/DEC
        if (pick(2)) {
          b.push_back(uint8_t(0x40 + 8 * pick(2) + reg_not_sp()));
        } else {
          prefix(b);
          b.push_back(word ? 0xFF : 0xFE);
          modrm(b, pick(2), word);
        }
        break;
      }
      case 8: {  // shifts and rotates by 1, CL or an immediate
        prefix(b);
        const unsigned form = pick(3);
        if (form == 1) b.push_back(0xB1), b.push_back(uint8_t(pick(40)));
        b.push_back(uint8_t((form == 0 ? 0xD0 : form == 1 ? 0xD2 : 0xC0) | word));
        modrm(b, pick(8), word);
        if (form == 2) b.push_back(uint8_t(pick(40)));
        break;
      }
      case 9:
      case 10: {  // MOV forms
        prefix(b);
        const unsigned form = pick(4);
        if (form == 0) {
          const unsigned dir = pick(2);
          b.push_back(uint8_t(0x88 | dir << 1 | word));
          modrm(b, dir && word ? reg_not_sp() : pick(8), word && !dir);
        } else if (form == 1) {
          b.push_back(uint8_t(word ? 0xB8 + reg_not_sp() : 0xB0 + pick(8)));
          imm(b, word);
        } else if (form == 2) {
          b.push_back(word ? 0xC7 : 0xC6);
          modrm(b, 0, word);
          imm(b, word);
        } else {
          b.push_back(uint8_t(0xA0 + pick(4)));
          imm(b, true);
        }
        break;
      }
      case 11: {  // segment registers: to and from, LES/LDS, PUSH/POP
        prefix(b);
        const unsigned seg = pick(2) ? 3 : 0;
        switch (pick(4)) {
          case 0:
            b.push_back(0x8E), modrm(b, seg, false);
            break;
          case 1:
            b.push_back(0x8C), modrm(b, pick(4), true);
            break;
          case 2:
            b.push_back(pick(2) ? 0xC4 : 0xC5), modrm(b, reg_not_sp(), false);
            if ((b.back() >> 6) == 3) b.back() &= 0x3F;  // a memory operand
            break;
          default:
            b.push_back(uint8_t(0x06 + 8 * pick(4)));
            b.push_back(seg == 3 ? 0x1F : 0x07);
            break;
        }
        break;
      }
      case 12:  // LEA, XCHG, XLAT, CBW, CWD
        prefix(b);
        switch (pick(5)) {
          case 0:
            b.push_back(0x8D), modrm(b, reg_not_sp(), false);
            if ((b.back() >> 6) == 3) b.back() &= 0x3F;
            break;
          case 1:
            b.push_back(word ? 0x87 : 0x86), modrm(b, word ? reg_not_sp() : pick(8), word);
            break;
          case 2:
            b.push_back(uint8_t(0x90 + reg_not_sp()));
            break;
          case 3:
            b.push_back(0xD7);
            break;
          default:
            b.push_back(pick(2) ? 0x98 : 0x99);
            break;
        }
        break;
      case 13: {  // the stack
        switch (pick(6)) {
          case 0:
            b.push_back(uint8_t(0x50 + pick(8)));
            break;
          case 1:
            b.push_back(0x68), imm(b, true);
            break;
          case 2:
            b.push_back(0x6A), imm(b, false);
            break;
          case 3:
            prefix(b), b.push_back(0xFF), modrm(b, 6, false);
            break;
          case 4:
            b.push_back(0x9C);
            break;
          default:
            b.push_back(0x60);
            break;
        }
        switch (pick(3)) {
          case 0:
            b.push_back(uint8_t(0x58 + reg_not_sp()));
            break;
          case 1:
            prefix(b), b.push_back(0x8F), modrm(b, 0, true);
            break;
          default:
            b.push_back(0x61);
            break;
        }
        break;
      }
      case 14: {  // flags
        static constexpr uint8_t ops[] = {0xF5, 0xF8, 0xF9, 0xFC, 0xFD, 0xFA, 0x9E, 0x9F};
        b.push_back(ops[pick(8)]);
        break;
      }
      case 15:
      case 16: {  // strings, once or repeated a few times
        static constexpr uint8_t ops[] = {0xA4, 0xA5, 0xA6, 0xA7, 0xAA,
                                          0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
        if (pick(4) == 0) b.push_back(0xB9), b.push_back(uint8_t(pick(6))), b.push_back(0);
        prefix(b);
        if (pick(4) == 0) b.push_back(pick(2) ? 0xF3 : 0xF2);
        b.push_back(ops[pick(10)]);
        break;
      }
      case 17: {  // IMUL r16, r/m16, imm
        prefix(b);
        const bool wide = pick(2);
        b.push_back(wide ? 0x69 : 0x6B);
        modrm(b, reg_not_sp(), false);
        imm(b, wide);
        break;
      }
      case 18: {  // a store into the code that runs, through CS
        const uint16_t at = uint16_t(pick(64));
        b = {0x2E, uint8_t(word ? 0xC7 : 0xC6), 0x06, uint8_t(at), 0x00};
        imm(b, word);
        break;
      }
      case 19: {  // what the interpreter keeps: ports, POPF, STI, HLT, a trap, a far jump back
        static constexpr uint8_t ops[] = {0xE4, 0xE6, 0xEC, 0xEE, 0x9D, 0xFB, 0x27, 0xF4};
        b.push_back(ops[pick(8)]);
        if (b[0] == 0xE4 || b[0] == 0xE6) b.push_back(byte());
        if (b[0] == 0x9D) b.insert(b.begin(), 0x9C);  // PUSHF first: POPF of the program's own
        break;
      }
      case 20: {  // a call to a RET just ahead, then a jump over it
        if (pick(2)) {
          b = {0xE8, 0x02, 0x00, 0xEB, 0x01, 0xC3};
        } else {
          b = {0x6A, byte(), 0xE8, 0x02, 0x00, 0xEB, 0x03, 0xC2, 0x02, 0x00};
        }
        break;
      }
      case 21: {  // a branch over the next piece
        const Bytes next = piece();
        const unsigned form = pick(4);
        if (form == 0) b = {uint8_t(0x70 + pick(16)), uint8_t(next.size())};
        if (form == 1) b = {0x0F, uint8_t(0x80 + pick(16)), uint8_t(next.size()), 0};
        if (form == 2) b = {uint8_t(0xE0 + pick(4)), uint8_t(next.size())};
        if (form == 3) b = {0xEB, uint8_t(next.size())};
        if (next.size() > 127) return b = {};
        b.insert(b.end(), next.begin(), next.end());
        break;
      }
      case 22: {  // an indirect jump or call through a register to just after itself
        b = {0xE8, 0x00, 0x00, 0x58, 0x05,
             0x06, 0x00, 0xFF, 0xE0};  // call $+3; pop ax; add ax,6; jmp ax
        break;
      }
      case 24:  // a native function that runs machine code of its own: call far F000:0004
        b = {0x9A, 0x04, 0x00, 0x00, 0xF0};
        break;
      case 23: {  // the VGA's map mask or memory mode: mov dx,3C4h; mov ax,v:i; out dx,ax
        const uint8_t index = pick(2) ? 0x02 : 0x04;
        const uint8_t value = index == 0x02 ? uint8_t(pick(16)) : uint8_t(pick(2) ? 0x0E : 0x06);
        b = {0xBA, 0xC4, 0x03, 0xB8, index, value, 0xEF};
        break;
      }
      default:  // any byte at all, now and then
        b.push_back(byte());
        b.push_back(byte());
        break;
    }
    return b;
  }

  // MOV CX,n; top: pieces; LOOP top (or a DEC and JNZ).
  Bytes loop() {
    Bytes body;
    for (unsigned n = 1 + pick(4); n > 0; --n) {
      const Bytes p = piece();
      body.insert(body.end(), p.begin(), p.end());
    }
    Bytes b = {0xB9, uint8_t(1 + pick(8)), 0x00};
    b.insert(b.end(), body.begin(), body.end());
    const int back = -int(body.size()) - 2;
    if (back < -128) return {};
    if (pick(2)) {
      b.push_back(0xE2), b.push_back(uint8_t(back));
    } else {
      b.push_back(0x49), b.push_back(0x75), b.push_back(uint8_t(back - 1));
    }
    return b;
  }

  std::mt19937 rng_;
};

// An event every `period` ns; the hook logs where it came, takes interrupt 8 at every third and
// stops the run at the tenth.
struct Ticks : EventSource {
  Nanos next = never, period = 0;
  Nanos next_event() const override { return next; }
  void on_event(Nanos at) override { next = at + period; }
};
struct Stop {};

// One engine's rig: a CPU with a VGA, the periodic event, a native function that runs machine
// code of its own, and the log of the boundaries it met.
struct EngineRun {
  CpuRig rig;
  Vga vga{rig.clock};
  Ticks ticks;
  std::vector<std::string> log;
  int calls = 0;

  explicit EngineRun(const test_support::Engine& engine) : rig(engine) {
    rig.memory.map_video(&vga);
    rig.ports.map(0x3C0, 0x3DF, &vga);
    // Native function 1 (F000:0004): a nested run of a loop at nested_seg:0000.
    rig.cpu.add_native([this] { rig.cpu.call_far({0, nested_seg}); }, Cpu::StubReturn::far_return);
    rig.clock.add_source(&ticks);
    rig.cpu.set_boundary_hook([this] {
      char text[64];
      std::snprintf(text, sizeof text, "%lld %04X:%04X", static_cast<long long>(rig.clock.now()),
                    rig.cpu.regs.cs, rig.cpu.regs.ip);
      log.push_back(text);
      rig.clock.run_due();
      if (++calls == 10) throw Stop{};
      if (calls % 3 == 0 && rig.cpu.interrupts_enabled()) rig.cpu.take_interrupt(8);
    });
  }

  // Runs the case; what ended it and the boundaries met, as text.
  std::string run(const Regs& start, Nanos period) {
    rig.cpu.regs = start;
    ticks.period = period;
    ticks.next = rig.clock.now() + period;
    rig.clock.reschedule();
    log.clear();
    calls = 0;
    std::string ended;
    try {
      rig.cpu.call_far({0, code_seg});
      ended = "returned";
    } catch (const Stop&) {
      ended = "stopped";
    } catch (const CpuError& e) {
      ended = std::string("fault: ") + e.what();
    }
    for (const std::string& boundary : log) ended += "; " + boundary;
    return ended;
  }
  test_support::MachineState state() const {
    return test_support::snapshot(rig.cpu, rig.memory, rig.clock, &vga);
  }
  bool translates() const { return rig.cpu.engine() == CpuEngine::translator; }
};

std::vector<std::unique_ptr<EngineRun>> every_engine() {
  std::vector<std::unique_ptr<EngineRun>> runs;
  for (const test_support::Engine& engine : test_support::engines())
    runs.push_back(std::make_unique<EngineRun>(engine));
  return runs;
}

std::string hex(const Bytes& bytes) {
  std::string s;
  char text[4];
  for (uint8_t b : bytes) std::snprintf(text, sizeof text, "%02X ", b), s += text;
  return s;
}

TEST(CpuEngines, RandomCodeRunsTheSameOnEach) {
  const auto runs = every_engine();
  Generator gen(20250611);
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
    Bytes code = gen.sequence(8 + gen.pick(24));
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
    for (const auto& r : runs) r->rig.load(code_seg, 0, code);
    // Twice: the second run finds what the first left cached or translated.
    std::vector<std::string> ended;
    for (const auto& r : runs)
      ended.push_back(r->run(start, period) + " | " + r->run(start, period));
    const test_support::MachineState reference = runs[0]->state();
    for (size_t e = 1; e < runs.size(); ++e) {
      const char* name = test_support::engines()[e].name;
      ASSERT_EQ(ended[e], ended[0]) << "case " << n << " on the " << name << ": " << hex(code);
      ASSERT_EQ(test_support::differences(reference, runs[e]->state()), "")
          << "case " << n << " on the " << name << " (reference/other): " << hex(code);
    }
  }
  for (const auto& r : runs) {
    if (r->translates()) {
      const TranslatorStats stats = r->rig.cpu.translator_stats();
      EXPECT_GT(stats.runs, uint64_t(cases));
      EXPECT_GT(stats.instructions, uint64_t(cases) * 10);
    }
  }
}

// Forms that take the translator off its plainest paths, each run on every engine from the same
// state, three times with different registers: byte registers whose halves the host must swap
// next to an address in BX, words at the end of a segment, the wrap past the first megabyte,
// the video window in both of the VGA's write modes, the stack wrapping, and segments loaded
// from the entry's registers.
struct Snippet {
  const char* name;
  Bytes code;
};

class CpuEnginesSnippet : public ::testing::TestWithParam<Snippet> {};

TEST_P(CpuEnginesSnippet, RunsTheSameOnEach) {
  const auto runs = every_engine();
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
    const std::string reference_end = runs[0]->run(start, Nanos(1) << 40);
    const test_support::MachineState reference = runs[0]->state();
    for (size_t e = 1; e < runs.size(); ++e) {
      const char* name = test_support::engines()[e].name;
      EXPECT_EQ(runs[e]->run(start, Nanos(1) << 40), reference_end) << name << " round " << round;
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
        // mov bp,sp; mov sp,1; push ax; push cs; pop bx; pop cx; mov sp,bp
        Snippet{"the_stack_wrapping",
                {0x89, 0xE5, 0xBC, 0x01, 0x00, 0x50, 0x0E, 0x5B, 0x59, 0x89, 0xEC}},
        // mov ds,ax; lodsb; mov es,bx; stosb; lodsw; movsw; cmpsb; scasw
        Snippet{"segments_loaded_from_the_entry_registers",
                {0x8E, 0xD8, 0xAC, 0x8E, 0xC3, 0xAA, 0xAD, 0xA5, 0xA6, 0xAF}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pc::test

// Differential test against the unicorn engine: random instruction sequences from random register
// and memory states must leave the same registers, defined flags and memory, whichever of our
// engines runs them.
//
// unicorn emulates a later processor, so the generator keeps to behaviour both share:
// - flags an instruction leaves undefined are tracked and never compared, nor read by a later
//   instruction of the sequence (Jcc, ADC, LAHF, PUSHF... on such a flag are not generated);
// - shift counts are known when generating, so CF for counts at or above the operand width and
//   OF for counts above 1 count as undefined;
// - a case with a word access at offset FFFFh of a segment is not compared (the 80286 faults,
//   unicorn reads past the segment, we wrap as the 8086 does), nor one that reads a far pointer
//   at offset FFFEh (its segment word is at offset 0 on the 8086, past the segment's end on
//   unicorn) or runs past offset FFFFh of its code segment (the 8086 goes on at offset 0,
//   unicorn past the first megabyte, where it finds no memory); addresses stay below 1 MiB;
// - no segment register keeps a random value (a loaded ES or DS is read back and restored), the
//   CS override is not used, so no data access reaches the code;
// - no INT/IRET, no port I/O, no POPF of a value the program made up;
// - divide errors end a case without comparing it (we report them, unicorn raises #DE).
#include <gtest/gtest.h>

#ifdef TUMKA_HAVE_UNICORN
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "random_code.h"

namespace pc::test {
namespace {

// The code lies below the data: data segments from 1800h to CFFFh never reach it, nor 1 MiB.
// (unicorn takes a start address in a code segment of 8000h or more wrongly.)
constexpr uint16_t code_seg = 0x0800;
constexpr unsigned first_data_seg = 0x1800, data_segs = 0xD000 - first_data_seg;
constexpr uint32_t exit_linear = 0xF0000;

// No hooks: with memory hooks in place this unicorn computes some flags wrongly.
class Unicorn {
 public:
  Unicorn() {
    ok_ = uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) == UC_ERR_OK &&
          uc_mem_map(uc_, 0, Memory::size, UC_PROT_ALL) == UC_ERR_OK;
  }
  ~Unicorn() {
    if (uc_) uc_close(uc_);
  }
  bool ok() const { return ok_; }
  void write_memory(const uint8_t* from) { uc_mem_write(uc_, 0, from, Memory::size); }
  void write_memory(uint32_t at, const Bytes& bytes) {
    uc_mem_write(uc_, at, bytes.data(), bytes.size());
  }
  void read_memory(uint8_t* to) { uc_mem_read(uc_, 0, to, Memory::size); }
  void set(int reg, uint32_t v) { uc_reg_write(uc_, reg, &v); }
  uint32_t get(int reg) {
    uint32_t v = 0;
    uc_reg_read(uc_, reg, &v);
    return v;
  }
  // Translated code is cached: after new code was written it has to be dropped.
  uc_err run(uint32_t from) {
    uc_ctl_remove_cache(uc_, from, from + 0x10000);
    return uc_emu_start(uc_, from, exit_linear, 0, 1'000'000);
  }

 private:
  uc_engine* uc_ = nullptr;
  bool ok_ = false;
};

struct RegPair {
  const char* name;
  uint16_t Regs::*ours;
  int theirs;
};
constexpr RegPair compared_regs[] = {
    {"ax", &Regs::ax, UC_X86_REG_AX}, {"bx", &Regs::bx, UC_X86_REG_BX},
    {"cx", &Regs::cx, UC_X86_REG_CX}, {"dx", &Regs::dx, UC_X86_REG_DX},
    {"si", &Regs::si, UC_X86_REG_SI}, {"di", &Regs::di, UC_X86_REG_DI},
    {"bp", &Regs::bp, UC_X86_REG_BP}, {"sp", &Regs::sp, UC_X86_REG_SP},
    {"cs", &Regs::cs, UC_X86_REG_CS}, {"ds", &Regs::ds, UC_X86_REG_DS},
    {"es", &Regs::es, UC_X86_REG_ES}, {"ss", &Regs::ss, UC_X86_REG_SS},
};

std::string hex(const Bytes& bytes) {
  std::string s;
  char text[4];
  for (uint8_t b : bytes) std::snprintf(text, sizeof text, "%02X ", b), s += text;
  return s;
}

// Ends a case that ran away (a random store hit its own return address).
struct Runaway {};

// Whether the instruction at CS:IP is LES or LDS with its far pointer at offset FFFEh.
bool far_pointer_at_fffe(const CpuRig& rig) {
  const Regs& r = rig.cpu.regs;
  uint16_t ip = r.ip;
  const auto next = [&rig, &r, &ip] { return rig.byte_at(r.cs, ip++); };
  uint8_t op = next();
  if (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E) op = next();
  if (op != 0xC4 && op != 0xC5) return false;
  const uint8_t modrm = next();
  const unsigned mod = modrm >> 6, rm = modrm & 7;
  if (mod == 3) return false;
  static constexpr uint16_t Regs::*first[8] = {&Regs::bx, &Regs::bx, &Regs::bp, &Regs::bp,
                                               &Regs::si, &Regs::di, &Regs::bp, &Regs::bx};
  static constexpr uint16_t Regs::*second[4] = {&Regs::si, &Regs::di, &Regs::si, &Regs::di};
  const bool displacement_only = mod == 0 && rm == 6;
  uint16_t offset = displacement_only ? 0 : r.*first[rm];
  if (rm < 4) offset = uint16_t(offset + r.*second[rm]);
  if (mod == 1) offset = uint16_t(offset + int8_t(next()));
  if (mod == 2 || displacement_only) {
    const uint8_t low = next();
    offset = uint16_t(offset + (low | next() << 8));
  }
  return offset == 0xFFFE;
}

// Runs a case on the generic path one instruction at a time, to see whether it reads a far
// pointer at offset FFFEh on the way.
class FarPointerWatch {
 public:
  FarPointerWatch() : rig_(test_support::engines().front()) {
    rig_.cpu.set_boundary_hook([this] {
      seen_ = seen_ || far_pointer_at_fffe(rig_);
      if (++steps_ > max_steps) throw Runaway{};
      rig_.cpu.poll_interrupts();  // stop at the next boundary too
    });
  }
  bool reads_one(const uint8_t* ram, const Regs& start) {
    std::copy_n(ram, Memory::size, rig_.memory.ram());
    rig_.cpu.regs = start;
    seen_ = false, steps_ = 0;
    rig_.cpu.poll_interrupts();
    try {
      rig_.cpu.call_far({0, code_seg});
    } catch (const CpuError&) {
    } catch (const Runaway&) {
    }
    return seen_;
  }

 private:
  static constexpr int max_steps = 100'000;
  CpuRig rig_;
  bool seen_ = false;
  int steps_ = 0;
};

// One engine against unicorn, case by case, each rig's memory kept from case to case (unicorn's
// made equal to ours before each).
class Comparison {
 public:
  explicit Comparison(const test_support::Engine& engine) : rig_(engine), theirs_(Memory::size) {
    rig_.clock.add_source(&deadline_);
    rig_.cpu.set_boundary_hook([] { throw Runaway{}; });
  }
  bool ok() const { return uc_.ok(); }
  uint8_t* ram() { return rig_.memory.ram(); }

  // "" where unicorn leaves the same, "not compared: why" where the case is outside what the two
  // processors share, else what differs.
  std::string run(const Bytes& code, const Regs& start, uint16_t undefined) {
    Bytes with_exit = code;
    with_exit.push_back(0xCB);
    rig_.load(code_seg, 0, with_exit);
    uint8_t* ram = rig_.memory.ram();
    uc_.write_memory(ram);  // the code, and a clean copy after a case not compared
    if (watch_.reads_one(ram, start)) return "not compared: a far pointer at offset FFFEh";

    rig_.cpu.regs = start;
    deadline_.at = rig_.clock.now() + 10 * ns_per_ms;
    rig_.clock.reschedule();
    const uint64_t wraps_before = rig_.cpu.segment_wraps();
    try {
      rig_.cpu.call_far({0, code_seg});
    } catch (const CpuError&) {
      return "not compared: a divide error";
    } catch (const Runaway&) {
      return "not compared: ran away";
    }
    if (rig_.cpu.segment_wraps() != wraps_before) return "not compared: a word at offset FFFFh";

    // unicorn starts after the far call's push of the return into the exit stub.
    uc_.write_memory((uint32_t(start.ss) << 4) + uint16_t(start.sp - 4), {0x00, 0x00, 0x00, 0xF0});
    for (const RegPair& r : compared_regs) uc_.set(r.theirs, start.*r.ours);
    uc_.set(UC_X86_REG_SP, uint16_t(start.sp - 4));
    uc_.set(UC_X86_REG_CS, code_seg);
    uc_.set(UC_X86_REG_IP, 0);
    uc_.set(UC_X86_REG_EFLAGS, start.flags);
    const uc_err err = uc_.run(uint32_t(code_seg) << 4);
    // All of the first megabyte is mapped: unicorn went on past it.
    if (err == UC_ERR_FETCH_UNMAPPED) return "not compared: code past offset FFFFh";
    if (err != UC_ERR_OK) return std::string("unicorn: ") + uc_strerror(err);
    return differences(start, undefined);
  }

 private:
  std::string differences(const Regs& start, uint16_t undefined) {
    const Regs& ours = rig_.cpu.regs;
    std::string diff;
    char text[96];
    for (const RegPair& r : compared_regs) {
      if (ours.*r.ours != uint16_t(uc_.get(r.theirs))) {
        std::snprintf(text, sizeof text, " %s %04X/%04X", r.name, ours.*r.ours,
                      unsigned(uint16_t(uc_.get(r.theirs))));
        diff += text;
      }
    }
    const uint16_t checked = uint16_t((arith | DF | IF) & ~undefined);
    const uint16_t their_flags = uint16_t(uc_.get(UC_X86_REG_EFLAGS));
    if ((ours.flags & checked) != (their_flags & checked)) {
      std::snprintf(text, sizeof text, " flags %03X/%03X (checked %03X)", ours.flags, their_flags,
                    checked);
      diff += text;
    }
    uc_.read_memory(theirs_.data());
    const uint8_t* ram = rig_.memory.ram();
    // memcmp first: a loop over the whole megabyte took most of the test's time.
    if (std::memcmp(ram, theirs_.data(), Memory::size) != 0) {
      const auto a = uint32_t(std::mismatch(ram, ram + Memory::size, theirs_.begin()).first - ram);
      std::snprintf(text, sizeof text, " memory %05X %02X/%02X", a, ram[a], theirs_[a]);
      diff += text;
    }
    if (diff.empty()) return diff;
    std::snprintf(text, sizeof text,
                  "\n start ax %04X bx %04X cx %04X dx %04X si %04X di %04X bp %04X sp %04X",
                  start.ax, start.bx, start.cx, start.dx, start.si, start.di, start.bp, start.sp);
    diff += text;
    std::snprintf(text, sizeof text, " ds %04X es %04X ss %04X flags %03X", start.ds, start.es,
                  start.ss, start.flags);
    return " ours/unicorn:" + diff + text;
  }

  Unicorn uc_;
  CpuRig rig_;
  Deadline deadline_;
  FarPointerWatch watch_;
  std::vector<uint8_t> theirs_;
};

bool compared(const std::string& verdict) {
  return verdict.empty();
}
bool left_out(const std::string& verdict) {
  return verdict.rfind("not compared: ", 0) == 0;
}

class CpuDifferential : public ::testing::TestWithParam<test_support::Engine> {};

TEST_P(CpuDifferential, RandomSequencesMatchUnicorn) {
  Comparison comparison(GetParam());
  ASSERT_TRUE(comparison.ok());
  Generator gen(20261222);
  uint8_t* ram = comparison.ram();
  for (uint32_t a = 0; a < exit_linear; ++a) ram[a] = gen.byte();

  constexpr int cases = 3000;
  int agreed = 0;
  for (int n = 0; n < cases; ++n) {
    uint16_t undefined = 0;
    const Bytes code = gen.sequence(12, undefined);
    Regs start;
    for (uint16_t Regs::*r :
         {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di, &Regs::bp})
      start.*r = gen.word();
    start.sp = uint16_t(0x0100 + 2 * gen.pick(0x7F00));
    start.ds = uint16_t(first_data_seg + gen.pick(data_segs));
    start.es = uint16_t(first_data_seg + gen.pick(data_segs));
    start.ss = uint16_t(first_data_seg + gen.pick(data_segs));
    start.flags = uint16_t((gen.word() & (arith | DF | IF)) | 0x0002);
    const std::string verdict = comparison.run(code, start, undefined);
    ASSERT_TRUE(compared(verdict) || left_out(verdict))
        << "case " << n << ": " << hex(code) << verdict;
    agreed += compared(verdict);
  }
  EXPECT_GT(agreed, cases * 8 / 10);
}

// Where the two processors part and next to it: what the comparison makes of each case.
struct EdgeCase {
  const char* name;
  Bytes code;
  void (*set)(Regs& start);
  const char* verdict;  // "": compared, and unicorn agrees
};
void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

const EdgeCase edge_cases[] = {
    // les si,[bx]; mov ax,es; push ds; pop es
    {"far_pointer_at_offset_fffe",
     {0xC4, 0x37, 0x8C, 0xC0, 0x1E, 0x07},
     [](Regs& r) { r.bx = 0xFFFE; },
     "not compared: a far pointer at offset FFFEh"},
    {"far_pointer_at_offset_fffc",
     {0xC4, 0x37, 0x8C, 0xC0, 0x1E, 0x07},
     [](Regs& r) { r.bx = 0xFFFC; },
     ""},
    // les si,[bp+di-2] through SS with BP+DI-2 = FFFEh
    {"far_pointer_at_offset_fffe_through_bp_and_di",
     {0xC4, 0x73, 0xFE, 0x8C, 0xC0, 0x1E, 0x07},
     [](Regs& r) { r.bp = 0x8000, r.di = 0x8000; },
     "not compared: a far pointer at offset FFFEh"},
    // jmp far F000:FFFEh, where the bytes are 00 00 (add [bx+si],al) and the exit stub follows
    // at offset 0
    {"code_past_offset_ffff",
     {0xEA, 0xFE, 0xFF, 0x00, 0xF0},
     [](Regs&) {},
     "not compared: code past offset FFFFh"},
};

class CpuDifferentialEdge
    : public ::testing::TestWithParam<std::tuple<EdgeCase, test_support::Engine>> {};

TEST_P(CpuDifferentialEdge, GetsItsVerdict) {
  const EdgeCase& c = std::get<0>(GetParam());
  Comparison comparison(std::get<1>(GetParam()));
  ASSERT_TRUE(comparison.ok());
  Generator gen(20260107);
  for (uint32_t a = 0; a < exit_linear; ++a) comparison.ram()[a] = gen.byte();
  Regs start;
  start.ds = start.es = uint16_t(first_data_seg + 0x100);
  start.ss = uint16_t(first_data_seg + 0x2000), start.sp = 0x1000;
  c.set(start);
  EXPECT_EQ(comparison.run(c.code, start, 0), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuDifferential, ::testing::ValuesIn(test_support::engines()),
                         [](const auto& info) { return engine_name(info.param); });
INSTANTIATE_TEST_SUITE_P(, CpuDifferentialEdge,
                         ::testing::Combine(::testing::ValuesIn(edge_cases),
                                            ::testing::ValuesIn(test_support::engines())),
                         [](const auto& info) { return case_and_engine(info); });

}  // namespace
}  // namespace pc::test

#else

TEST(CpuDifferential, RandomSequencesMatchUnicorn) {
  GTEST_SKIP() << "unicorn (libunicorn-dev) was not found when the build was configured";
}

#endif

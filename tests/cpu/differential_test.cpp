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
//   unicorn reads past the segment, we wrap as the 8086 does); addresses stay below 1 MiB;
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

class CpuDifferential : public ::testing::TestWithParam<test_support::Engine> {};

TEST_P(CpuDifferential, RandomSequencesMatchUnicorn) {
  Unicorn uc;
  ASSERT_TRUE(uc.ok());
  CpuRig rig(GetParam());
  Deadline deadline;
  rig.clock.add_source(&deadline);
  rig.cpu.set_boundary_hook([] { throw Runaway{}; });

  Generator gen(20261222);
  uint8_t* ram = rig.memory.ram();
  for (uint32_t a = 0; a < exit_linear; ++a) ram[a] = gen.byte();
  uc.write_memory(ram);
  std::vector<uint8_t> theirs(Memory::size);

  constexpr int cases = 3000;
  int compared = 0;
  for (int n = 0; n < cases; ++n) {
    uint16_t undefined = 0;
    const Bytes code = gen.sequence(12, undefined);
    Bytes with_exit = code;
    with_exit.push_back(0xCB);
    rig.load(code_seg, 0, with_exit);
    uc.write_memory(ram);  // the code, and a clean copy after a skipped case

    Regs start;
    for (uint16_t Regs::*r :
         {&Regs::ax, &Regs::bx, &Regs::cx, &Regs::dx, &Regs::si, &Regs::di, &Regs::bp})
      start.*r = gen.word();
    start.sp = uint16_t(0x0100 + 2 * gen.pick(0x7F00));
    start.ds = uint16_t(first_data_seg + gen.pick(data_segs));
    start.es = uint16_t(first_data_seg + gen.pick(data_segs));
    start.ss = uint16_t(first_data_seg + gen.pick(data_segs));
    start.flags = uint16_t((gen.word() & (arith | DF | IF)) | 0x0002);
    rig.cpu.regs = start;

    deadline.at = rig.clock.now() + 10 * ns_per_ms;
    rig.clock.reschedule();
    const uint64_t wraps_before = rig.cpu.segment_wraps();
    try {
      rig.cpu.call_far({0, code_seg});
    } catch (const CpuError&) {
      continue;  // a divide error: not compared
    } catch (const Runaway&) {
      continue;
    }

    // A word at offset FFFFh: unicorn reads past the segment's end.
    if (rig.cpu.segment_wraps() != wraps_before) continue;

    // unicorn starts after the far call's push of the return into the exit stub.
    uc.write_memory((uint32_t(start.ss) << 4) + uint16_t(start.sp - 4), {0x00, 0x00, 0x00, 0xF0});
    for (const RegPair& r : compared_regs) uc.set(r.theirs, start.*r.ours);
    uc.set(UC_X86_REG_SP, uint16_t(start.sp - 4));
    uc.set(UC_X86_REG_CS, code_seg);
    uc.set(UC_X86_REG_IP, 0);
    uc.set(UC_X86_REG_EFLAGS, start.flags);
    const uc_err err = uc.run(uint32_t(code_seg) << 4);
    ASSERT_EQ(err, UC_ERR_OK) << "case " << n << ": " << hex(code) << uc_strerror(err);

    const Regs& ours = rig.cpu.regs;
    std::string diff;
    for (const RegPair& r : compared_regs) {
      if (ours.*r.ours != uint16_t(uc.get(r.theirs))) {
        char text[64];
        std::snprintf(text, sizeof text, " %s %04X/%04X", r.name, ours.*r.ours,
                      unsigned(uint16_t(uc.get(r.theirs))));
        diff += text;
      }
    }
    const uint16_t checked = uint16_t((arith | DF | IF) & ~undefined);
    const uint16_t their_flags = uint16_t(uc.get(UC_X86_REG_EFLAGS));
    if ((ours.flags & checked) != (their_flags & checked)) {
      char text[64];
      std::snprintf(text, sizeof text, " flags %03X/%03X (checked %03X)", ours.flags, their_flags,
                    checked);
      diff += text;
    }
    uc.read_memory(theirs.data());
    // memcmp first: a loop over the whole megabyte took most of the test's time.
    if (std::memcmp(ram, theirs.data(), Memory::size) != 0) {
      const auto a = uint32_t(std::mismatch(ram, ram + Memory::size, theirs.begin()).first - ram);
      char text[64];
      std::snprintf(text, sizeof text, " memory %05X %02X/%02X", a, ram[a], theirs[a]);
      diff += text;
    }
    ASSERT_TRUE(diff.empty()) << "case " << n << ": " << hex(code) << "\n ours/unicorn:" << diff
                              << std::hex << "\n start ax " << start.ax << " bx " << start.bx
                              << " cx " << start.cx << " dx " << start.dx << " si " << start.si
                              << " di " << start.di << " bp " << start.bp << " sp " << start.sp
                              << " ds " << start.ds << " es " << start.es << " ss " << start.ss
                              << " flags " << start.flags;
    ++compared;
  }
  EXPECT_GT(compared, cases * 8 / 10);
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuDifferential, ::testing::ValuesIn(test_support::engines()),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace pc::test

#else

TEST(CpuDifferential, RandomSequencesMatchUnicorn) {
  GTEST_SKIP() << "unicorn (libunicorn-dev) was not found when the build was configured";
}

#endif

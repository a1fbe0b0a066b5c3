// What the translator promises beyond running code as the interpreter does: host memory that is
// never writable and executable at once, a bounded buffer that is flushed whole when full,
// immediates the program keeps rewriting read as it runs instead of translated again, and
// routines made again as they were revived instead of translated anew or given up on.
#include "pc/cpu/translator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cpu_rig.h"

namespace pc::test {
namespace {

// A rig on the translator, translating code the first time it runs.
struct TranslatorRig : CpuRig {
  TranslatorRig() {
    cpu.set_engine(CpuEngine::translator);
    cpu.set_translate_after(1);
  }
};

bool translating(const CpuRig& rig) {
  return rig.cpu.engine() == CpuEngine::translator;
}

// Lines of /proc/self/maps whose mapping may be written and executed both.
std::vector<std::string> writable_and_executable() {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.find('w') != std::string::npos && perms.find('x') != std::string::npos)
      found.push_back(line);
  }
  return found;
}

TEST(Translator, NoHostMemoryIsWritableAndExecutable) {
  TranslatorRig rig;
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  rig.run({0xB9, 0x10, 0x00, 0x40, 0xE2, 0xFD});  // mov cx,16; inc ax; loop
  EXPECT_GT(rig.cpu.translator_stats().runs, 0u);
  EXPECT_EQ(writable_and_executable(), std::vector<std::string>{});
}

// Routines of a thousand stores each, over most of RAM and rewritten until their host code has
// filled the buffer, and once more: it is dropped whole and filled again, and every routine
// still stores where it should.
TEST(Translator, CodeIsFlushedWholeWhenItsBufferIsFull) {
  TranslatorRig rig;
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  Regs& r = rig.cpu.regs;
  bool flushed = false;
  for (uint8_t version = 0; version < 16; ++version) {
    Bytes code;
    for (unsigned i = 0; i < 1000; ++i)
      code.insert(code.end(), {0x88, 0x87, uint8_t(i + version), uint8_t(i >> 8)});
    code.push_back(0xCB);  // mov [bx+i+version],al ... retf
    for (uint16_t seg = 0x6000; seg < 0x9F00; seg += 0x100) {
      rig.load(seg, 0, code);
      for (int call = 0; call < 8; ++call) {
        r.ax = uint8_t(seg >> 8) ^ uint8_t(call);
        r.bx = 0;
        rig.cpu.call_far({0, seg});
        ASSERT_EQ(rig.byte_at(CpuRig::data_seg, uint16_t(999 + version)), uint8_t(r.ax))
            << seg << " " << call;
        ASSERT_LE(rig.cpu.translator_stats().code_bytes, Translator::code_bytes);
      }
    }
    if (flushed) break;  // a whole version ran after the flush
    flushed = rig.cpu.translator_stats().flushes > 0;
  }
  EXPECT_GE(rig.cpu.translator_stats().flushes, 1u);
}

// The mixer's steps: ADD word [m],imm16 and ADC BX,imm16, rewritten from C++ before every call.
// After the first rewrites the region reads them as it runs and stays.
TEST(Translator, RewrittenImmediatesAreReadAsTheCodeRuns) {
  TranslatorRig rig;
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  const Bytes code = {0x81, 0x06, 0x10, 0x00, 0x00, 0x00,  // add word [10h],imm16
                      0x81, 0xD3, 0x00, 0x00,              // adc bx,imm16
                      0xCB};
  rig.load(CpuRig::code_seg, 0, code);
  rig.memory.write16(FarPtr{0x10, CpuRig::data_seg}, 0);
  Regs& r = rig.cpu.regs;
  r.bx = 0;
  uint32_t position = 0;
  for (uint16_t n = 1; n <= 200; ++n) {
    const uint16_t fraction = uint16_t(n * 0x1357), whole = uint16_t(n % 7);
    rig.memory.write16(FarPtr{4, CpuRig::code_seg}, fraction);
    rig.memory.write16(FarPtr{8, CpuRig::code_seg}, whole);
    rig.cpu.call_far({0, CpuRig::code_seg});
    position += uint32_t(whole) << 16 | fraction;
    ASSERT_EQ(rig.word_at(CpuRig::data_seg, 0x10), uint16_t(position)) << n;
    ASSERT_EQ(r.bx, uint16_t(position >> 16)) << n;
  }
  EXPECT_LT(rig.cpu.translator_stats().regions, 10u);
}

// A routine of `count` INC AX or DEC AX, one for each bit of `shape`, then RETF.
Bytes counting_routine(uint32_t shape, unsigned count) {
  Bytes code;
  for (unsigned i = 0; i < count; ++i) code.push_back((shape >> (i % 32)) & 1 ? 0x40 : 0x48);
  code.push_back(0xCB);
  return code;
}

// The credits' row scaler: a routine made anew before every frame from one of a few shapes and
// called a few times, too few to pay for a translation each time. Once every shape has been
// translated, the frames after run them translated, revived from the shelf, with no new
// translations.
TEST(Translator, RoutineMadeAgainFromTheSameShapesIsRevivedNotBanned) {
  CpuRig rig;
  rig.cpu.set_engine(CpuEngine::translator);
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  const uint32_t shapes[] = {0x5A5A5A5A, 0x0F0F0F0F, 0x33333333, 0x12345678, 0xFEDCBA98};
  const auto frame = [&](int f) {
    rig.load(CpuRig::code_seg, 0, counting_routine(shapes[f % 5], 64));
    for (int call = 0; call < 3; ++call) rig.cpu.call_far({0, CpuRig::code_seg});
  };
  for (int f = 0; f < 40; ++f) frame(f);
  const TranslatorStats before = rig.cpu.translator_stats();
  for (int f = 40; f < 60; ++f) frame(f);
  const TranslatorStats after = rig.cpu.translator_stats();
  EXPECT_EQ(after.regions, before.regions);
  EXPECT_GE(after.instructions - before.instructions, 20u * 3 * 65);
}

// A routine made anew in a shape never seen before, every time, and called a few times: each is
// translated until the address's shelf is full of shapes that never came back; from then on
// the calls are too few for the arrivals it wants.
TEST(Translator, RoutineNewEveryTimeIsGivenUpOnOnceItsShelfIsFull) {
  CpuRig rig;
  rig.cpu.set_engine(CpuEngine::translator);
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  const auto frames = [&](uint32_t first, uint32_t count) {
    for (uint32_t f = first; f < first + count; ++f) {
      rig.load(CpuRig::code_seg, 0, counting_routine(f * 0x9E3779B9u, 64));
      for (int call = 0; call < 3; ++call) rig.cpu.call_far({0, CpuRig::code_seg});
    }
  };
  frames(0, 300);
  const uint64_t made = rig.cpu.translator_stats().regions;
  EXPECT_GE(made, 200u);
  frames(300, 100);
  EXPECT_EQ(rig.cpu.translator_stats().regions, made);
}

// A routine remade before each frame in a new shape and called a few times: once a shape of it
// has run translated more than once, the next one is translated at its first call. When the
// shapes go on to be called once each, the first of them is made so, then none.
TEST(Translator, RoutineRemadeEachFrameIsTranslatedAtItsFirstCall) {
  CpuRig rig;
  rig.cpu.set_engine(CpuEngine::translator);
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  const auto frames = [&](uint32_t first, uint32_t count, int calls) {
    for (uint32_t f = first; f < first + count; ++f) {
      rig.load(CpuRig::code_seg, 0, counting_routine(f * 0x9E3779B9u, 64));
      for (int call = 0; call < calls; ++call) rig.cpu.call_far({0, CpuRig::code_seg});
    }
  };
  frames(0, 1, 3);  // translated at its second call, as any code
  const TranslatorStats first = rig.cpu.translator_stats();
  ASSERT_EQ(first.regions, 1u);
  const uint64_t per_call = first.instructions / 2;
  frames(1, 10, 3);
  const TranslatorStats remade = rig.cpu.translator_stats();
  EXPECT_EQ(remade.regions - first.regions, 10u);
  EXPECT_EQ(remade.instructions - first.instructions, 10 * 3 * per_call);
  frames(11, 10, 1);
  EXPECT_EQ(rig.cpu.translator_stats().regions - remade.regions, 1u);
}

// Code rewritten between every call is never worth a translation: none is made.
TEST(Translator, CodeRewrittenBeforeEveryCallStaysInterpreted) {
  CpuRig rig;
  rig.cpu.set_engine(CpuEngine::translator);
  if (!translating(rig)) GTEST_SKIP() << "no translator here";
  for (uint32_t call = 0; call < 300; ++call) {
    rig.load(CpuRig::code_seg, 0, counting_routine(call * 0x9E3779B9u, 64));
    rig.cpu.call_far({0, CpuRig::code_seg});
  }
  EXPECT_EQ(rig.cpu.translator_stats().regions, 0u);
}

}  // namespace
}  // namespace pc::test

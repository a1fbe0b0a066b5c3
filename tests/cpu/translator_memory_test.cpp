// Memory the translator cannot get leaves the interpreter running the machine: at any one of
// the allocations that make a translator, the CPU falls back and says why, and nothing throws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "cpu_rig.h"

namespace {

// The allocation this many allocations from now fails once; -1: none does.
long allocations_before_failure = -1;
bool failed = false;

}  // namespace

// The test executable's own operator new, so a test can make one allocation fail.
void* operator new(std::size_t size) {
  if (allocations_before_failure >= 0 && allocations_before_failure-- == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace pc::test {
namespace {

TEST(TranslatorMemory, AnyAllocationThatFailsWhileItIsMadeLeavesTheInterpreter) {
  for (long k = 0;; ++k) {
    CpuRig rig;
    rig.cpu.set_engine(CpuEngine::interpreter);
    std::string why;
    failed = false;
    allocations_before_failure = k;
    bool made = false;
    EXPECT_NO_THROW(made = rig.cpu.set_engine(CpuEngine::translator, &why)) << "allocation " << k;
    allocations_before_failure = -1;
    if (!failed) {
      EXPECT_TRUE(made) << why;
      break;
    }
    EXPECT_FALSE(made) << "allocation " << k;
    EXPECT_EQ(why, "out of memory") << "allocation " << k;
    EXPECT_EQ(rig.cpu.engine(), CpuEngine::interpreter);
  }
}

}  // namespace
}  // namespace pc::test

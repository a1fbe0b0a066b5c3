#include "pc/cpu/code_memory.h"

#include <asmjit/core.h>
#include <sys/resource.h>

#include <mutex>

namespace pc::jit {

namespace {

// The last mapping released, kept for the next code memory of its size: a harness or a test that
// makes a machine (or resets one) for every case made and released one each time, and a fresh
// mapping costs its system calls and a page fault on both views of every page the code touches.
// What the old code left in it is never run: a translator runs only code it has written. Never
// destroyed, since a code memory may be released after static destruction has begun.
struct Spare {
  std::mutex lock;
  asmjit::VirtMem::DualMapping mapping{};
  size_t size = 0;
};
Spare& spare() {
  static Spare* const kept = new Spare;
  return *kept;
}

}  // namespace

std::unique_ptr<CodeMemory> CodeMemory::create(size_t bytes, std::string& why) {
  // The two views share a memory file, whose size counts against the file-size limit: growing
  // it past that would end the process (SIGXFSZ).
  rlimit files{};
  if (::getrlimit(RLIMIT_FSIZE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
      files.rlim_cur < bytes) {
    why = "the file-size limit is below the " + std::to_string(bytes >> 20) +
          " MiB of translated code";
    return nullptr;
  }
  {
    Spare& kept = spare();
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.size == bytes) {
      kept.size = 0;
      return std::unique_ptr<CodeMemory>(new CodeMemory(kept.mapping.rx, kept.mapping.rw, bytes));
    }
  }
  asmjit::VirtMem::DualMapping mapping{};
  const asmjit::Error error =
      asmjit::VirtMem::allocDualMapping(&mapping, bytes, asmjit::VirtMem::MemoryFlags::kAccessRWX);
  if (error != asmjit::kErrorOk) {
    why = std::string("no executable memory (") + asmjit::DebugUtils::errorAsString(error) + ")";
    return nullptr;
  }
  return std::unique_ptr<CodeMemory>(new CodeMemory(mapping.rx, mapping.rw, bytes));
}

CodeMemory::~CodeMemory() {
  asmjit::VirtMem::DualMapping mapping{rx_, rw_};
  {
    Spare& kept = spare();
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.size == 0) {
      kept.mapping = mapping;
      kept.size = size_;
      return;
    }
  }
  asmjit::VirtMem::releaseDualMapping(&mapping, size_);
}

}  // namespace pc::jit

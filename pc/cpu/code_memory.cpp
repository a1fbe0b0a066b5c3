#include "pc/cpu/code_memory.h"

#include <asmjit/core.h>
#include <sys/resource.h>

namespace pc::jit {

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
  asmjit::VirtMem::releaseDualMapping(&mapping, size_);
}

}  // namespace pc::jit

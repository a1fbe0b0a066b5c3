#include "pc/cpu/code_memory.h"

#include <asmjit/core.h>

namespace pc::jit {

std::unique_ptr<CodeMemory> CodeMemory::create(size_t bytes, std::string& why) {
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

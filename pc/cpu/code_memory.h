#pragma once
// Memory for translated code, never writable and executable through the same mapping: the
// same pages (of an anonymous memory file) are mapped twice, once readable and executable (where
// the code runs) and once readable and writable (where it is written).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc::jit {

class CodeMemory {
 public:
  // Null, with the reason in `why`, when the system gives no such mapping.
  static std::unique_ptr<CodeMemory> create(size_t bytes, std::string& why);
  ~CodeMemory();
  CodeMemory(const CodeMemory&) = delete;
  CodeMemory& operator=(const CodeMemory&) = delete;

  size_t size() const { return size_; }
  // Byte `offset` where it runs and where it is written.
  uint64_t run_address(size_t offset) const { return uint64_t(rx_) + offset; }
  uint8_t* write_address(size_t offset) const { return static_cast<uint8_t*>(rw_) + offset; }

 private:
  CodeMemory(void* rx, void* rw, size_t size) : rx_(rx), rw_(rw), size_(size) {}
  void* rx_;
  void* rw_;
  size_t size_;
};

}  // namespace pc::jit

#pragma once
// A harness's input read a value at a time, zeros once it runs out: whatever the fuzzer makes is
// a whole case.
#include <cstddef>
#include <cstdint>

namespace fuzz {

struct ByteReader {
  const uint8_t* data;
  size_t size, at = 0;

  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() {
    const uint8_t low = byte();
    return uint16_t(low | byte() << 8);
  }
};

}  // namespace fuzz

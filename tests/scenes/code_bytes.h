#pragma once
// Reading generated code back out of the machine's memory.
#include <cstdint>
#include <vector>

#include "pc/clib.h"
#include "pc/machine.h"

namespace scenes_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_bytes(pc::FarPtr at, uint16_t count) {
  Bytes b(count);
  for (uint16_t i = 0; i < count; ++i) b[i] = pc::Machine::bound().memory.read8(at + i);
  return b;
}

}  // namespace scenes_test

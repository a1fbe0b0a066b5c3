#pragma once
// Appending big-endian fields, as the picture and module files store their numbers.
#include <cstdint>
#include <vector>

namespace assets {

inline void put_be16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  put_be16(out, v >> 16);
  put_be16(out, v & 0xFFFF);
}

}  // namespace assets

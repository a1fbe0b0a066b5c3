/*
 * Allocates runs of paragraphs, recording just the used ones in address order, so one ascending
 * pass finds a gap and freed neighbours need no merging.
 */
#include "pc/far_heap.h"

#include <algorithm>

namespace pc {

FarPtr FarHeap::allocate(uint32_t bytes) {
  // The header counts too: 12 bytes take one paragraph, 13 take two.
  const uint64_t paragraphs = (uint64_t(bytes) + header_bytes + 15) / 16;
  uint32_t candidate = first_;  // first fit, lowest address first
  for (const auto& [base, count] : used_) {
    if (base >= candidate + paragraphs) break;
    candidate = std::max<uint32_t>(candidate, base + count);
  }
  if (candidate + paragraphs > end_) return {};
  used_[uint16_t(candidate)] = uint32_t(paragraphs);
  return {header_bytes, uint16_t(candidate)};
}

void FarHeap::release(FarPtr block) {
  if (block.off != header_bytes) return;
  used_.erase(block.seg);
}

uint32_t FarHeap::free_bytes() const {
  uint32_t used = 0;
  for (const auto& [base, count] : used_) used += count;
  return (uint32_t(end_ - first_) - used) * 16;
}

}  // namespace pc

#pragma once
// DOS-style far heap over a range of paragraphs of conventional memory. Blocks are whole
// paragraphs; a block's pointer is base:0004, as a C library that keeps a 4-byte header in front
// of the data would hand it out, so code that realigns its blocks really has to. The bookkeeping
// lives on the host side, where a stray write of the program cannot corrupt it.
#include <cstdint>
#include <map>

#include "pc/far_ptr.h"

namespace pc {

class FarHeap {
 public:
  static constexpr uint16_t header_bytes = 4;

  FarHeap(uint16_t first_seg, uint16_t end_seg) : first_(first_seg), end_(end_seg) {}

  // Null (0000:0000) when no free run of paragraphs is large enough.
  FarPtr allocate(uint32_t bytes);
  // Releasing null or a pointer the heap never gave out does nothing.
  void release(FarPtr block);

  uint32_t free_bytes() const;

 private:
  uint16_t first_, end_;
  std::map<uint16_t, uint32_t> used_;  // base paragraph -> paragraph count
};

}  // namespace pc

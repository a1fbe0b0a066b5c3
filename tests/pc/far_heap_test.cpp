/*
 * Allocates and releases blocks in small heaps and checks the exact far pointers: each block
 * starts on a 16-byte paragraph, its data after a four-byte header.
 */
#include "pc/far_heap.h"

#include <gtest/gtest.h>

namespace {

TEST(FarHeap, BlocksArePlacedFirstFitAndReused) {
  pc::FarHeap heap(0x1000, 0x2000);
  const pc::FarPtr a = heap.allocate(100);  // 104 bytes with the header: 7 paragraphs
  const pc::FarPtr b = heap.allocate(16);
  EXPECT_EQ(a, (pc::FarPtr{4, 0x1000}));
  EXPECT_EQ(b, (pc::FarPtr{4, 0x1007}));
  heap.release(a);
  EXPECT_EQ(heap.allocate(50), (pc::FarPtr{4, 0x1000}));  // fits the freed hole
}

TEST(FarHeap, ExhaustionGivesNull) {
  pc::FarHeap heap(0x1000, 0x1010);  // 256 bytes
  // With its header this fills the heap exactly.
  EXPECT_FALSE(heap.allocate(252).is_null());
  EXPECT_TRUE(heap.allocate(1).is_null());
  EXPECT_TRUE(pc::FarHeap(0x1000, 0x2000).allocate(0x20000).is_null());
}

TEST(FarHeap, ReleasingWhatItNeverGaveIsHarmless) {
  pc::FarHeap heap(0x1000, 0x2000);
  const pc::FarPtr a = heap.allocate(10);
  heap.release({});
  // The right segment but not the offset 4 that was handed out.
  heap.release({0, 0x1000});
  heap.release({4, 0x1555});
  // Paragraph 1000h is still held by `a`.
  EXPECT_EQ(heap.allocate(10), (pc::FarPtr{4, 0x1001}));
  heap.release(a);
  EXPECT_EQ(heap.free_bytes(), 0x1000u * 16 - 16);
}

}  // namespace

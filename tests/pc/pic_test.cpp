// The interrupt controllers: masks, priority, in-service blocking, end of interrupt, cascade.
#include "pc/pic.h"

#include <gtest/gtest.h>

namespace {

TEST(Pic, MaskRegistersReadBackWhatWasWritten) {
  pc::Pic pic;
  pic.out(0x21, 0x7F);
  pic.out(0xA1, 0xEF);
  EXPECT_EQ(pic.in(0x21), 0x7F);
  EXPECT_EQ(pic.in(0xA1), 0xEF);
}

TEST(Pic, MaskedRequestWaitsUntilUnmasked) {
  pc::Pic pic;
  pic.out(0x21, 0xFF);
  pic.raise(7);
  EXPECT_FALSE(pic.has_pending());
  pic.out(0x21, 0x7F);
  ASSERT_TRUE(pic.has_pending());
  EXPECT_EQ(pic.acknowledge(), 0x0F);
  EXPECT_FALSE(pic.has_pending());
}

TEST(Pic, HigherPriorityFirstAndInServiceBlocksLowerUntilEndOfInterrupt) {
  pc::Pic pic;
  pic.out(0x21, 0x00);
  pic.raise(7);
  pic.raise(3);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  EXPECT_FALSE(pic.has_pending());  // line 7 waits while line 3 is in service
  pic.raise(1);                     // a higher line still gets through
  EXPECT_EQ(pic.acknowledge(), 0x09);
  pic.out(0x20, 0x20);  // non-specific end of interrupt: line 1
  EXPECT_FALSE(pic.has_pending());
  pic.out(0x20, 0x20);  // line 3
  ASSERT_TRUE(pic.has_pending());
  EXPECT_EQ(pic.acknowledge(), 0x0F);
  pic.out(0x20, 0x0B);  // read the in-service register
  EXPECT_EQ(pic.in(0x20), 0x80);
  pic.out(0x20, 0x67);  // specific end of interrupt of line 7
  EXPECT_EQ(pic.in(0x20), 0x00);
}

TEST(Pic, SlaveLinesArriveThroughTheCascade) {
  pc::Pic pic;
  pic.out(0x21, 0xFB);
  pic.out(0xA1, 0xEF);
  pic.raise(12);
  ASSERT_TRUE(pic.has_pending());
  EXPECT_EQ(pic.acknowledge(), 0x74);
  EXPECT_EQ(pic.master_isr, 0x04);
  EXPECT_EQ(pic.slave_isr, 0x10);
  pic.out(0xA0, 0x20);
  pic.out(0x20, 0x20);
  EXPECT_EQ(pic.master_isr, 0x00);
  EXPECT_EQ(pic.slave_isr, 0x00);
}

}  // namespace

// The DAC's write and read positions through ports 3C7h, 3C8h and 3C9h.
#include <gtest/gtest.h>

#include "tests/support/vga_card.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using test_support::VgaCard;

TEST(VgaDac, WritesAdvanceToTheNextEntryAfterEveryThirdByteWrappingAt256) {
  VgaCard card;
  card.vga.out(0x3C8, 254);
  // Nine bytes make three whole entries, so the write index goes 254, 255, 0 and stands at 1
  // afterwards, which port 3C8h reads back.
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) card.vga.out(0x3C9, v);
  EXPECT_EQ(card.vga.dac_entry(254), (Rgb{1, 2, 3}));
  EXPECT_EQ(card.vga.dac_entry(255), (Rgb{4, 5, 6}));
  EXPECT_EQ(card.vga.dac_entry(0), (Rgb{7, 8, 9}));
  EXPECT_EQ(card.vga.in(0x3C8), 1);
}

TEST(VgaDac, AnEntryChangesOnlyWithItsThirdComponent) {
  VgaCard card;
  const Rgb before = card.vga.dac_entry(5);
  card.vga.out(0x3C8, 5);
  card.vga.out(0x3C9, 10);
  card.vga.out(0x3C9, 20);
  // Red and green are held back until blue arrives, so a half-written colour never shows in the
  // entry.
  EXPECT_EQ(card.vga.dac_entry(5), before);
  card.vga.out(0x3C9, 30);
  EXPECT_EQ(card.vga.dac_entry(5), (Rgb{10, 20, 30}));
}

TEST(VgaDac, NewWriteIndexRestartsAtRed) {
  VgaCard card;
  card.vga.out(0x3C8, 7);
  card.vga.out(0x3C9, 1);
  // Setting the index drops the pending red of entry 7. If the component count survived, 11 would
  // be taken as a green.
  card.vga.out(0x3C8, 8);
  for (uint8_t v : {11, 12, 13}) card.vga.out(0x3C9, v);
  EXPECT_EQ(card.vga.dac_entry(8), (Rgb{11, 12, 13}));
}

TEST(VgaDac, ComponentsKeepSixBits) {
  VgaCard card;
  card.vga.out(0x3C8, 9);
  // Only the low six bits count: 40h becomes 00h, while 7Fh and FFh both become 3Fh.
  for (uint8_t v : {0x40, 0x7F, 0xFF}) card.vga.out(0x3C9, v);
  EXPECT_EQ(card.vga.dac_entry(9), (Rgb{0x00, 0x3F, 0x3F}));
}

TEST(VgaDac, ReadsAdvanceFromTheReadIndexLikeWrites) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  card.vga.out(0x3C8, 16);
  // The 192 bytes fill entries 16 to 79. Values stay at 60 or below, so the six-bit limit leaves
  // them unchanged.
  for (int i = 0; i < 3 * 64; ++i) card.vga.out(0x3C9, uint8_t(i % 61));
  card.vga.out(0x3C7, 16);
  EXPECT_EQ(card.vga.in(0x3C7), 0x03);  // the DAC is in read mode
  for (int i = 0; i < 3 * 64; ++i) ASSERT_EQ(card.vga.in(0x3C9), i % 61) << i;
  // The next read is entry 80 of the default palette, which was not written.
  EXPECT_EQ(card.vga.in(0x3C9), card.vga.dac_entry(80)[0]);
  // Setting a write index takes the DAC out of read mode.
  card.vga.out(0x3C8, 0);
  EXPECT_EQ(card.vga.in(0x3C7), 0x00);
}

}  // namespace

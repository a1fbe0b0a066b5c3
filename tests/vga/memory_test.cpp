// CPU access to the planes: chain-4 in mode 13h, map mask and read map when unchained.
#include <gtest/gtest.h>

#include "tests/support/vga_card.h"

namespace {

using test_support::VgaCard;

TEST(VgaMemory, Chain4PutsOffsetAInPlaneAMod4AtEveryFourthByte) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  for (uint16_t a : {0, 1, 2, 3, 321, 65535}) {
    card.vga.write(a, uint8_t(a | 0x80));
    EXPECT_EQ(card.vga.plane_byte(a & 3, a & 0xFFFC), uint8_t(a | 0x80)) << a;
    EXPECT_EQ(card.vga.read(a), uint8_t(a | 0x80)) << a;
  }
  EXPECT_EQ(card.vga.plane_byte(0, 1), 0);  // the bytes between stay unused
}

TEST(VgaMemory, Chain4WritesHonourTheMapMask) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  card.set(0x3C4, 0x02, 0x01);
  card.vga.write(4, 0x11);
  card.vga.write(5, 0x22);
  EXPECT_EQ(card.vga.read(4), 0x11);
  EXPECT_EQ(card.vga.read(5), 0x00);
}

TEST(VgaMemory, UnchainedWritesGoToEveryEnabledPlaneAndReadsToTheReadMap) {
  VgaCard card;
  card.unchained_320x400();
  card.set(0x3C4, 0x02, 0x0A);  // planes 1 and 3
  card.vga.write(1000, 0x5C);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(card.vga.plane_byte(p, 1000), p % 2 ? 0x5C : 0) << p;
  for (uint8_t p = 0; p < 4; ++p) {
    card.set(0x3CE, 0x04, p);
    EXPECT_EQ(card.vga.read(1000), p % 2 ? 0x5C : 0) << int(p);
  }
}

}  // namespace

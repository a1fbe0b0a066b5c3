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

// Where the card says a store is plain (the translator's stores into the planes), the plain store
// and write() leave the same planes, over every memory mode and memory map the card can be put
// in, whatever the map mask; the registers set in each order through the ports, as a program
// sets them.
TEST(VgaStores, PlainStoresLandWhereWriteWouldPutThem) {
  const auto store_plainly = [](const pc::VideoStores& s, uint16_t offset, uint8_t value) {
    if (s.interleaved) {
      if (uint8_t* plane = s.plane[offset & 3]) plane[offset & 0xFFFC] = value;
      return;
    }
    for (uint8_t* plane : s.plane)
      if (plane) plane[offset] = value;
  };
  int plain = 0;
  for (const uint8_t memory_mode : {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E})
    for (const uint8_t map : {0, 1, 2, 3})
      for (const uint8_t map_mask : {0x0, 0x1, 0x6, 0x9, 0xF})
        for (const bool map_first : {false, true}) {
          SCOPED_TRACE(testing::Message() << "memory mode " << int(memory_mode) << ", memory map "
                                          << int(map) << ", map mask " << int(map_mask));
          VgaCard by_write, by_store;
          for (VgaCard* card : {&by_write, &by_store}) {
            card->vga.bios_set_mode(0x13);
            const auto set_map = [&] { card->set(0x3CE, 0x06, uint8_t(0x01 | map << 2)); };
            if (map_first) set_map();
            card->set(0x3C4, 0x04, memory_mode);
            card->set(0x3C4, 0x02, map_mask);
            if (!map_first) set_map();
          }
          const pc::VideoStores& stores = *by_store.vga.stores();
          if (!stores.direct) continue;
          ++plain;
          for (const uint16_t offset : {0, 1, 2, 3, 0x1235, 0x8000, 0xFFFE, 0xFFFF}) {
            const uint8_t value = uint8_t(0x5A ^ offset);
            by_write.vga.write(offset, value);
            store_plainly(stores, offset, value);
          }
          for (int plane = 0; plane < 4; ++plane)
            for (const uint16_t at : {0, 1, 2, 3, 0x1234, 0x1235, 0x8000, 0xFFFC, 0xFFFE, 0xFFFF})
              ASSERT_EQ(by_store.vga.plane_byte(plane, at), by_write.vga.plane_byte(plane, at))
                  << "plane " << plane << " at " << at;
        }
  EXPECT_GT(plain, 0) << "no register setting gave plain stores";
}

}  // namespace

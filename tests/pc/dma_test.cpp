// The DMA controller as the sound driver programs channel 1.
#include "pc/dma.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct DmaFixture : ::testing::Test {
  pc::Memory memory;
  pc::Dma dma{memory};

  // Mask, flip-flop, mode, address low/high, page, count low/high, unmask.
  void program_channel1(uint8_t page, uint16_t address, uint16_t count, uint8_t mode = 0x49) {
    dma.out(0x0A, 0x05);
    dma.out(0x0C, 0x00);
    dma.out(0x0B, mode);
    dma.out(0x02, uint8_t(address));
    dma.out(0x02, uint8_t(address >> 8));
    dma.out(0x83, page);
    dma.out(0x03, uint8_t(count));
    dma.out(0x03, uint8_t(count >> 8));
    dma.out(0x0A, 0x01);
  }
};

TEST_F(DmaFixture, CountPlusOneSingleTransfersThenTerminalCount) {
  for (int i = 0; i < 4; ++i) memory.write8(0x51234u + i, uint8_t(0x10 + i));
  program_channel1(0x05, 0x1234, 2);
  uint8_t got[5] = {};
  EXPECT_EQ(dma.read_for_device(1, got, 2), 2u);
  EXPECT_FALSE(dma.channel(1).masked);
  EXPECT_EQ(dma.read_for_device(1, got + 2, 3), 1u);  // stops at the terminal count
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{0x10, 0x11, 0x12}));
  EXPECT_EQ(dma.read_for_device(1, got, 1), 0u);
  EXPECT_TRUE(dma.channel(1).masked);
  EXPECT_EQ(dma.in(0x08) & 0x02, 0x02);  // terminal count of channel 1, cleared by the read
  EXPECT_EQ(dma.in(0x08), 0x00);
}

TEST_F(DmaFixture, NothingWhileMaskedOrOtherChannelOrNotAReadTransfer) {
  uint8_t got = 0;
  program_channel1(0x05, 0x0000, 10);
  EXPECT_EQ(dma.read_for_device(2, &got, 1), 0u);
  dma.out(0x0A, 0x05);
  EXPECT_EQ(dma.read_for_device(1, &got, 1), 0u);
  program_channel1(0x05, 0x0000, 10, 0x45);  // a write transfer (device to memory)
  EXPECT_EQ(dma.read_for_device(1, &got, 1), 0u);
}

// Upward (mode 49h) and downward (69h) through the page's edge, the page register unchanged;
// a device that drops the bytes moves the controller on all the same.
TEST_F(DmaFixture, AddressWrapsInsideItsPage) {
  memory.write8(0x3FFFF, 0xAA);
  memory.write8(0x30000, 0xBB);
  memory.write8(0x40000, 0xCC);
  memory.write8(0x30001, 0xDD);
  uint8_t got[2] = {};
  program_channel1(0x03, 0xFFFF, 1);
  ASSERT_EQ(dma.read_for_device(1, got, 2), 2u);
  EXPECT_EQ(got[0], 0xAA);
  EXPECT_EQ(got[1], 0xBB);
  program_channel1(0x03, 0x0000, 1, 0x69);
  ASSERT_EQ(dma.read_for_device(1, got, 2), 2u);
  EXPECT_EQ(got[0], 0xBB);
  EXPECT_EQ(got[1], 0xAA);
  program_channel1(0x03, 0xFFFF, 3);
  EXPECT_EQ(dma.read_for_device(1, nullptr, 2), 2u);
  ASSERT_EQ(dma.read_for_device(1, got, 1), 1u);
  EXPECT_EQ(got[0], 0xDD);
}

TEST_F(DmaFixture, FlipFlopAlternatesAndReadsCurrentRegisters) {
  program_channel1(0x01, 0xBEEF, 0x0126);
  uint8_t got = 0;
  dma.read_for_device(1, &got, 1);
  dma.out(0x0C, 0);
  EXPECT_EQ(dma.in(0x02), 0xF0);
  EXPECT_EQ(dma.in(0x02), 0xBE);
  EXPECT_EQ(dma.in(0x03), 0x25);
  EXPECT_EQ(dma.in(0x03), 0x01);
  EXPECT_EQ(dma.in(0x83), 0x01);
}

}  // namespace

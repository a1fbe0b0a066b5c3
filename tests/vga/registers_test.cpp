// The VGA's register files through its ports, and the BIOS mode sets.
#include <gtest/gtest.h>

#include "pc/clib.h"
#include "pc/machine.h"
#include "tests/support/vga_card.h"

namespace {

using test_support::VgaCard;

TEST(VgaRegisters, IndexPortsReadBackAndDataGoesToTheIndexedRegister) {
  VgaCard card;
  struct Case {
    uint16_t index_port;
    uint8_t index;
  };
  for (const Case c : {Case{0x3C4, 0x02}, Case{0x3CE, 0x05}, Case{0x3D4, 0x13}}) {
    card.set(c.index_port, c.index, 0x5A);
    EXPECT_EQ(card.vga.in(c.index_port), c.index) << std::hex << c.index_port;
    // The data port is the one after the index port, so 3C4h pairs with 3C5h, 3CEh with 3CFh and
    // 3D4h with 3D5h.
    EXPECT_EQ(card.vga.in(uint16_t(c.index_port + 1)), 0x5A) << std::hex << c.index_port;
  }
  EXPECT_EQ(card.vga.seq[0x02], 0x5A);
  EXPECT_EQ(card.vga.gc[0x05], 0x5A);
  EXPECT_EQ(card.vga.crtc[0x13], 0x5A);
}

TEST(VgaRegisters, IndicesPastTheRegisterFileReadOpenBusAndIgnoreWrites) {
  VgaCard card;
  const auto crtc = card.vga.crtc;
  // The CRTC's last register is 18h and the graphics controller's is 08h, so 19h and 09h are each
  // the first index past the end.
  card.set(0x3D4, 0x19, 0x12);
  EXPECT_EQ(card.vga.in(0x3D5), 0xFF);
  // Comparing the whole file also catches a write that wraps round to a valid index.
  EXPECT_EQ(card.vga.crtc, crtc);
  card.set(0x3CE, 0x09, 0x12);
  EXPECT_EQ(card.vga.in(0x3CF), 0xFF);
}

TEST(VgaRegisters, AttributeControllerAlternatesIndexAndDataUntilStatusIsRead) {
  VgaCard card;
  card.vga.out(0x3C0, 0x31);  // index 11h with the palette address source bit
  card.vga.out(0x3C0, 0x07);
  // The index reads back with bit 5 still set, although only the low five bits, 11h, chose the
  // register.
  EXPECT_EQ(card.vga.in(0x3C0), 0x31);
  EXPECT_EQ(card.vga.atc[0x11], 0x07);
  card.vga.out(0x3C0, 0x12);  // an index; reading 3DAh then restarts with an index
  // Without this read 13h would be stored as data for register 12h, and 04h would then be taken as
  // an index.
  card.vga.in(0x3DA);
  card.vga.out(0x3C0, 0x13);
  card.vga.out(0x3C0, 0x04);
  EXPECT_EQ(card.vga.atc[0x13], 0x04);
}

TEST(VgaModes, Mode13hIsChainedDoublewordWithTwoScanLinesPerRow) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  EXPECT_EQ(card.vga.mode(), pc::DisplayMode::mode13h);
  EXPECT_EQ(card.vga.seq[0x04], 0x0E);
  EXPECT_EQ(card.vga.seq[0x02], 0x0F);
  EXPECT_EQ(card.vga.crtc[0x09], 0x41);
  // 28h is 40 words, or 80 characters from row to row; at four pixels each that is the 320 of a
  // line.
  EXPECT_EQ(card.vga.crtc[0x13], 0x28);
  EXPECT_EQ(card.vga.crtc[0x14], 0x40);
  EXPECT_EQ(card.vga.crtc[0x17], 0xA3);
  EXPECT_EQ(card.vga.start_address(), 0);
  EXPECT_EQ(card.vga.gc[0x04], 0);  // read map: plane 0
}

TEST(VgaModes, ModeSetClearsVideoMemoryAndRestoresTheRegisters) {
  VgaCard card;
  card.unchained_320x400();
  for (uint32_t a = 0; a < 0x10000; ++a) card.vga.write(uint16_t(a), 0xAA);
  // This makes the start address 1200h, so the zero expected below has to come from the mode set.
  card.set(0x3D4, 0x0C, 0x12);
  card.vga.bios_set_mode(0x13);
  // The check covers all 64 KiB of each plane, because a chained CPU write reaches only every
  // fourth byte of a plane.
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < 0x10000; ++a) ASSERT_EQ(card.vga.plane_byte(p, uint16_t(a)), 0);
  EXPECT_EQ(card.vga.mode(), pc::DisplayMode::mode13h);
  EXPECT_EQ(card.vga.start_address(), 0);
}

TEST(VgaModes, PowerOnAndMode03hAreTextWithTheEgaColours) {
  VgaCard card;
  EXPECT_EQ(card.vga.mode(), pc::DisplayMode::text);
  // Going through mode 13h first means that mode 03h has to replace a different palette, not just
  // keep the power-on one.
  card.vga.bios_set_mode(0x13);
  card.vga.bios_set_mode(0x03);
  EXPECT_EQ(card.vga.mode(), pc::DisplayMode::text);
  // In an EGA colour number bits 2, 1 and 0 add 42 to red, green and blue, and bits 5, 4 and 3 add
  // 21. 14h has bits 4 and 2 set, giving 42, 21, 0; 39h has bits 5, 4, 3 and 0, giving 21, 21, 63.
  EXPECT_EQ(card.vga.dac_entry(0x14), (std::array<uint8_t, 3>{42, 21, 0}));  // brown
  EXPECT_EQ(card.vga.dac_entry(0x39), (std::array<uint8_t, 3>{21, 21, 63}));
  EXPECT_EQ(card.vga.dac_entry(0x3F), (std::array<uint8_t, 3>{63, 63, 63}));
}

TEST(VgaModes, UnsupportedModeLeavesTheCardAsItWas) {
  VgaCard card;
  // Starting from mode 13h rather than the power-on text mode shows that a refused mode does not
  // fall back to text.
  card.vga.bios_set_mode(0x13);
  card.vga.bios_set_mode(0x12);
  EXPECT_EQ(card.vga.mode(), pc::DisplayMode::mode13h);
}

TEST(VgaModes, Mode13hLoadsTheDefaultPalette) {
  VgaCard card;
  card.vga.bios_set_mode(0x13);
  struct Case {
    int index;
    std::array<uint8_t, 3> rgb;
  };
  // The samples sit at the edges of the palette's blocks: 16 to 31 are greys, then nine wheels of
  // 24 hues run from 32 to 247, and the rest is black. Three wheels of falling saturation share
  // one brightness, so the darker sets begin at 104 and 176.
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00}},   {1, {0x00, 0x00, 0x2A}},   {6, {0x2A, 0x15, 0x00}},
      {7, {0x2A, 0x2A, 0x2A}},   {8, {0x15, 0x15, 0x15}},   {14, {0x3F, 0x3F, 0x15}},
      {15, {0x3F, 0x3F, 0x3F}},  {16, {0x00, 0x00, 0x00}},  {17, {0x05, 0x05, 0x05}},
      {23, {0x18, 0x18, 0x18}},  {28, {0x2D, 0x2D, 0x2D}},  {31, {0x3F, 0x3F, 0x3F}},
      {32, {0x00, 0x00, 0x3F}},  {33, {0x10, 0x00, 0x3F}},  {34, {0x1F, 0x00, 0x3F}},
      {35, {0x2F, 0x00, 0x3F}},  {36, {0x3F, 0x00, 0x3F}},  {37, {0x3F, 0x00, 0x2F}},
      {40, {0x3F, 0x00, 0x00}},  {42, {0x3F, 0x1F, 0x00}},  {45, {0x2F, 0x3F, 0x00}},
      {48, {0x00, 0x3F, 0x00}},  {51, {0x00, 0x3F, 0x2F}},  {53, {0x00, 0x2F, 0x3F}},
      {55, {0x00, 0x10, 0x3F}},  {56, {0x1F, 0x1F, 0x3F}},  {57, {0x27, 0x1F, 0x3F}},
      {81, {0x31, 0x2D, 0x3F}},  {83, {0x3A, 0x2D, 0x3F}},  {104, {0x00, 0x00, 0x1C}},
      {105, {0x07, 0x00, 0x1C}}, {129, {0x11, 0x0E, 0x1C}}, {131, {0x18, 0x0E, 0x1C}},
      {153, {0x16, 0x14, 0x1C}}, {177, {0x04, 0x00, 0x10}}, {201, {0x0A, 0x08, 0x10}},
      {225, {0x0C, 0x0B, 0x10}}, {226, {0x0D, 0x0B, 0x10}}, {227, {0x0F, 0x0B, 0x10}},
      {247, {0x0B, 0x0C, 0x10}}, {248, {0x00, 0x00, 0x00}}, {255, {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(card.vga.dac_entry(c.index), c.rgb) << c.index;
}

TEST(VgaModes, Int10hFunction00hSetsTheModeOfTheMachine) {
  pc::Machine machine;
  // int86 is given no machine, so the binding must be alive during the calls for them to reach
  // this one.
  pc::MachineBinding bound(machine);
  // AX = 0013h puts function 00h in AH and the mode number in AL.
  pc::int86(0x10, pc::Regs{.ax = 0x13});
  EXPECT_EQ(machine.vga.mode(), pc::DisplayMode::mode13h);
  pc::int86(0x10, pc::Regs{.ax = 0x03});
  EXPECT_EQ(machine.vga.mode(), pc::DisplayMode::text);
}

}  // namespace

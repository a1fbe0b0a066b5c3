// The VGA helpers' register traffic and their effects on the machine's VGA.
#include "gfx/vga_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/clib.h"
#include "pc/machine.h"
#include "pc/memory_map.h"

namespace {

// One logged event. Entries of kind 'm' carry zero for port and value, so that a whole expected
// log can be compared with ==.
struct PortAccess {
  char dir;  // 'w' port write, 'r' port read, 'm' a run of video memory writes
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

// Lets a failed comparison print readable entries. It stands in the same namespace as PortAccess
// so that GoogleTest finds it, and the cast prints the value as a number, not as a character.
std::ostream& operator<<(std::ostream& os, const PortAccess& a) {
  return os << a.dir << ' ' << std::hex << a.port << ' ' << int(a.value);
}

// Sits between the machine and the VGA and logs every port access and where the video memory
// writes come among them.
class RecordingVga : public pc::PortDevice, public pc::VideoWindow {
 public:
  // Takes over the ports and the video window but forwards to the machine's own VGA, so registers
  // and planes behave as without it. Accesses made before it is constructed are not in the log.
  explicit RecordingVga(pc::Machine& machine) : vga_(machine.vga) {
    machine.ports.map(pc::Vga::first_port, pc::Vga::last_port, this);
    machine.memory.map_video(this);
  }
  uint8_t in(uint16_t port) override {
    // The value the VGA returns is logged, so an expected list also fixes the register's content
    // before a change.
    const uint8_t value = vga_.in(port);
    log.push_back({'r', port, value});
    return value;
  }
  void out(uint16_t port, uint8_t value) override {
    log.push_back({'w', port, value});
    vga_.out(port, value);
  }
  uint8_t read(uint32_t offset) override { return vga_.read(offset); }
  void write(uint32_t offset, uint8_t value) override {
    // Consecutive writes become a single entry, which keeps the log comparable; memory_writes
    // holds their number.
    if (log.empty() || log.back().dir != 'm') log.push_back({'m', 0, 0});
    ++memory_writes;
    vga_.write(offset, value);
  }
  std::vector<PortAccess> log;
  int memory_writes = 0;

 private:
  pc::Vga& vga_;
};

constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};

// Every byte of the 64 KiB window at A000h, as the program writes it.
void fill_window(uint8_t value) {
  // The counter needs more than 16 bits, as a uint16_t could never reach 10000h and the loop would
  // not end.
  for (uint32_t a = 0; a < 0x10000; ++a) pc::pokeb(screen + uint16_t(a), value);
}

TEST(VgaHelpers, SetUnchainedModeChangesTheRegistersInOrder) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  RecordingVga ports(machine);
  set_unchained_mode();
  // Most registers are read, changed and written back, so the other bits survive: 41h becomes 40h
  // in register 09h, which drops the doubled line and keeps bit 6. The write enable for all planes
  // has to precede the clear, or the clear would miss planes.
  const std::vector<PortAccess> expected = {
      {'w', 0x3C4, 0x04}, {'r', 0x3C5, 0x0E}, {'w', 0x3C5, 0x06},  // chain-4 off, odd/even off
      {'w', 0x3CE, 0x05}, {'r', 0x3CF, 0x40}, {'w', 0x3CF, 0x40},  //
      {'w', 0x3CE, 0x06}, {'r', 0x3CF, 0x05}, {'w', 0x3CF, 0x05},  //
      {'w', 0x3C4, 0x02}, {'w', 0x3C5, 0x0F},                      // the word write 0F02h
      {'m', 0, 0},                                                 // the clear
      {'w', 0x3D4, 0x09}, {'r', 0x3D5, 0x41}, {'w', 0x3D5, 0x40},  // one line per row
      {'w', 0x3D4, 0x14}, {'r', 0x3D5, 0x40}, {'w', 0x3D5, 0x00},  // doubleword off
      {'w', 0x3D4, 0x17}, {'r', 0x3D5, 0xA3}, {'w', 0x3D5, 0xE3},  // byte addressing
  };
  EXPECT_EQ(ports.log, expected);
  // Each write reaches four planes at once, so 64000 writes clear 256000 bytes.
  EXPECT_EQ(ports.memory_writes, 64000);
  EXPECT_EQ(machine.vga.mode(), pc::DisplayMode::unchained);
  EXPECT_EQ(machine.vga.seq[0x02], 0x0F);
  EXPECT_EQ(machine.vga.crtc[0x13], 0x28);  // 80 bytes a row in byte addressing
  EXPECT_EQ(machine.vga.start_address(), 0);
}

TEST(VgaHelpers, SetUnchainedModeZeroesTheFirst64000BytesOfEveryPlane) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  set_unchained_mode();
  // After the first call all planes are write-enabled, so this dirties all four and the second
  // call has something to clear.
  fill_window(0xAA);
  set_unchained_mode();
  for (int p = 0; p < 4; ++p)
    for (uint16_t a = 0; a < 64000; ++a) ASSERT_EQ(machine.vga.plane_byte(p, a), 0) << p;
  // One byte now lands in all four planes.
  pc::pokeb(screen + 123, 0x33);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(machine.vga.plane_byte(p, 123), 0x33);
}

TEST(VgaHelpers, SingleRegisterWrites) {
  struct Case {
    // A lambda that captures nothing converts to a plain function pointer, so calls with different
    // arguments fit one table.
    void (*call)();
    std::vector<PortAccess> expected;
  };
  // 16000 is 3E80h, sent as its high byte to 0Ch and its low byte to 0Dh. The other arguments are
  // wider than a byte on purpose: 1C7h goes out as C7h, 1F0h as F0h and 13Fh as 3Fh.
  const Case cases[] = {
      {[] { set_start_address(16000); },
       {{'w', 0x3D4, 0x0C}, {'w', 0x3D5, 0x3E}, {'w', 0x3D4, 0x0D}, {'w', 0x3D5, 0x80}}},
      {[] { set_max_scan_line(0x1C7); }, {{'w', 0x3D4, 0x09}, {'w', 0x3D5, 0xC7}}},
      {[] { set_dac_entry(0x1F0, 0x13F, 2, 3); },
       {{'w', 0x3C8, 0xF0}, {'w', 0x3C9, 0x3F}, {'w', 0x3C9, 0x02}, {'w', 0x3C9, 0x03}}},
  };
  for (const Case& c : cases) {
    pc::Machine machine;
    pc::MachineBinding bound(machine);
    RecordingVga ports(machine);
    c.call();
    EXPECT_EQ(ports.log, c.expected);
  }
}

TEST(VgaHelpers, SetMaxScanLineOverwritesTheWholeRegister) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  set_mode13h();
  // Unlike set_unchained_mode, which keeps the upper bits of this register, this helper writes its
  // argument without reading first.
  set_max_scan_line(7);
  EXPECT_EQ(machine.vga.crtc[0x09], 0x07);  // line compare bit 9 of 41h is gone
}

// Turning the screen off only adds 20h. Turning it on keeps just the low five bits, so FFh becomes
// 1Fh and C9h becomes 09h.
TEST(VgaHelpers, ScreenOffSetsBit5AndScreenOnClearsBits5To7) {
  struct Case {
    uint8_t before;
    void (*call)();
    uint8_t after;
  };
  const Case cases[] = {
      {0x01, screen_off, 0x21}, {0x21, screen_off, 0x21}, {0x21, screen_on, 0x01},
      {0xFF, screen_on, 0x1F},  {0xC9, screen_on, 0x09},  {0x00, screen_on, 0x00},
  };
  for (const Case& c : cases) {
    pc::Machine machine;
    pc::MachineBinding bound(machine);
    // Set directly in the VGA, not through the ports, so the log holds only the helper's own read
    // and write.
    machine.vga.seq[0x01] = c.before;
    RecordingVga ports(machine);
    c.call();
    const std::vector<PortAccess> expected = {
        {'w', 0x3C4, 0x01}, {'r', 0x3C5, c.before}, {'w', 0x3C5, c.after}};
    EXPECT_EQ(ports.log, expected) << std::hex << int(c.before);
  }
}

TEST(VgaHelpers, ModeSetsGoThroughTheBios) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  set_mode13h();
  EXPECT_EQ(machine.vga.mode(), pc::DisplayMode::mode13h);
  set_text_mode();
  EXPECT_EQ(machine.vga.mode(), pc::DisplayMode::text);
}

TEST(VgaHelpers, ClearScreenZeroesTheLinearScreenOnly) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  set_mode13h();
  // Fills all 65536 bytes, so the 1536 bytes behind the 320 by 200 screen show whether the clear
  // went too far.
  fill_window(0x77);
  clear_screen();
  for (uint16_t a = 0; a < 64000; ++a) ASSERT_EQ(pc::peekb(screen + a), 0) << a;
  EXPECT_EQ(pc::peekb(screen + 64000), 0x77);
  EXPECT_EQ(pc::peekb(screen + 65535), 0x77);
}

TEST(VgaHelpers, VerticalLineFillsFromTopToBottomInclusive) {
  struct Case {
    uint16_t x, y_bottom, y_top;
    std::vector<uint16_t> offsets;  // the bytes that get the colour
  };
  // An offset is 320 * y + x: row 1 at x = 5 gives 325. Row 205 at x = 10 gives 65610, which wraps
  // to 74.
  const Case cases[] = {
      {5, 3, 1, {325, 645, 965}},
      {319, 199, 199, {63999}},
      {0, 0, 1, {}},                // top below bottom: nothing
      {10, 205, 204, {65290, 74}},  // 16-bit offsets wrap inside the segment
  };
  for (const Case& c : cases) {
    pc::Machine machine;
    pc::MachineBinding bound(machine);
    set_mode13h();
    // The colour is wider than a byte; only its low byte, 34h, may reach the screen.
    vertical_line(c.x, c.y_bottom, c.y_top, 0x1234);
    std::vector<uint16_t> coloured;
    // The whole window is scanned, not just the expected offsets, so a stray pixel anywhere fails
    // the case. This relies on the screen being zero after the mode set and on the colour not
    // being zero.
    for (uint32_t a = 0; a < 0x10000; ++a) {
      const uint8_t v = pc::peekb(screen + uint16_t(a));
      if (v != 0) {
        EXPECT_EQ(v, 0x34);
        coloured.push_back(uint16_t(a));
      }
    }
    std::vector<uint16_t> expected = c.offsets;
    // The scan collects offsets in ascending order, while the wrapping case lists 65290 before 74.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(coloured, expected) << c.x << " " << c.y_top << ".." << c.y_bottom;
  }
}

}  // namespace

// The BIOS and DOS services of the machine as the program sees them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "common/data_segment.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "tests/support/test_machine.h"

namespace {

// A new machine starts the sequence afresh. The first state is 1 * 1103515245 + 12345 =
// 1103527590, and dividing that by 65536 gives the 16838 expected first.
TEST(Rand, IsTheReferenceGeneratorWithSeedOne) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  // The C standard's example generator, never seeded.
  EXPECT_EQ(pc::rand(), 16838);
  EXPECT_EQ(pc::rand(), 5758);
  EXPECT_EQ(pc::rand(), 10113);
}

TEST(Keyboard, RingHoldsFifteenKeysInTheBiosDataArea) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(machine.bios.push_key(uint8_t('a' + i), 0));
  // The ring has sixteen word slots, but one stays empty so that head equal to tail can only mean
  // no key; the sixteenth key is therefore refused.
  EXPECT_FALSE(machine.bios.push_key('z', 0));
  EXPECT_EQ(machine.memory.read16(pc::Bios::kbd_head), 0x1E);
  // A slot holds the character in its low byte and the scan code in its high byte, so with scan
  // code 0 the word is just the character.
  EXPECT_EQ(machine.memory.read16(pc::Bios::kbd_ring_first), 'a');
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::getch(), 'a' + i);
  // Fifteen keys of two bytes take both offsets from 0x1E to 0x3C, as the refused key did not move
  // the tail.
  EXPECT_EQ(machine.memory.read16(pc::Bios::kbd_head), machine.memory.read16(pc::Bios::kbd_tail));
}

TEST(Keyboard, ExtendedKeyComesAsZeroThenScanCode) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  machine.bios.push_key(0x00, 0x48);  // cursor up
  EXPECT_EQ(pc::kbhit(), 1);
  EXPECT_EQ(pc::getch(), 0);
  // The scan code still owed counts as a waiting key, so a caller that got 0 can fetch the second
  // half at once.
  EXPECT_EQ(pc::kbhit(), 1);
  EXPECT_EQ(pc::getch(), 0x48);
  EXPECT_EQ(pc::kbhit(), 0);
  EXPECT_THROW(pc::getch(), pc::NoMoreInput);
}

TEST(Timer, TickCountAdvancesAt18Point2Hz) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  pc::delay(1000);
  const uint16_t ticks = machine.memory.read16(pc::Bios::tick_count);
  EXPECT_EQ(ticks, 18);  // 18.2065 per second
  pc::delay(10000);
  EXPECT_EQ(machine.memory.read16(pc::Bios::tick_count), 200);  // 11 s * 18.2065 = 200.27
}

TEST(Files, OpenOnlyBareNamesOfTheDataDirectoryIgnoringCase) {
  // The pc:: calls below need a bound machine, and this fixture has to supply it, since the test
  // makes no MachineBinding itself.
  test_support::TestMachine t;
  t.write_file("PHYSICAL.MOD", {'h', 'e', 'l', 'l', 'o'});
  const int h = pc::open_read("physical.mod");
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::filelength(h), 5);
  const pc::FarPtr buf = pc::farmalloc(16);
  EXPECT_EQ(pc::read(h, buf, 16), 5);
  EXPECT_EQ(pc::peekb(buf + 1), 'e');
  // Offset 4 is the last of the five bytes, so the one-byte read puts 'o' over the 'h' at the
  // start of the buffer.
  EXPECT_EQ(pc::lseek(h, 4), 4);
  EXPECT_EQ(pc::read(h, buf, 1), 1);
  EXPECT_EQ(pc::peekb(buf), 'o');
  pc::close(h);
  EXPECT_EQ(pc::read(h, buf, 16), -1);  // closed: nothing read, nothing stored
  EXPECT_EQ(pc::peekb(buf), 'o');
  // A name with a directory part is refused outright, not cut down to its last component, which
  // does exist in the data directory.
  EXPECT_EQ(pc::open_read("../tumka_files_test/PHYSICAL.MOD"), -1);
  EXPECT_EQ(pc::open_read("missing.lbm"), -1);
}

// A FIFO would block the open, a directory or a device is no data: none is opened, and the
// front-end hears what each one is.
TEST(Files, OnlyRegularFilesOpenAndTheRestAreNamed) {
  test_support::TestMachine t;
  const std::filesystem::path& dir = t.data_dir();
  std::filesystem::create_directories(dir / "folder.lbm");
  ASSERT_EQ(::mkfifo((dir / "pipe.mod").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir / "device.ff2");
  std::vector<test_support::ConsoleCapture::Refusal>& refusals = t.capture().refusals;
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"FOLDER.LBM", "Is a directory"},
      {"pipe.mod", "Is a FIFO, not a regular file"},
      {"device.ff2", "Is a device, not a regular file"},
      {"absent.lbm", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    refusals.clear();
    EXPECT_EQ(pc::open_read(c.name), -1);
    // The path reported carries the name as it is on the disk, which differs in case from the name
    // asked for only with the folder.
    const std::string host_name = std::string(c.name) == "FOLDER.LBM" ? "folder.lbm" : c.name;
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].path, (dir / host_name).string());
    EXPECT_EQ(refusals[0].reason, c.reason);
  }
  EXPECT_EQ(t.machine().dos.open_files(), 0);
}

TEST(Vectors, GetAndSetGoThroughTheIvtInMemory) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  const pc::FarPtr before = pc::getvect(0x0F);
  EXPECT_EQ(before.seg, pc::memory_map::bios_rom_seg);
  pc::setvect(0x0F, {0x1234, 0x5678});
  // Vector 0x0F lies at 0x0F * 4 = 0x3C, offset word first and segment word after it.
  EXPECT_EQ(machine.memory.read16(0x3C), 0x1234);
  EXPECT_EQ(machine.memory.read16(0x3E), 0x5678);
}

TEST(DataSegment, ViewsReadAndWriteTheMachinesMemoryAtTheirOffsets) {
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  song_pos = -1;
  voice_volume[2] = 64;
  voice_ptr[1] = pc::FarPtr{0x0010, 0x2000};
  const uint32_t base = uint32_t(dseg::segment) << 4;
  EXPECT_EQ(machine.memory.read16(base + dseg::offset_of(dseg::Id::song_pos)), 0xFFFF);
  EXPECT_EQ(machine.memory.read16(base + dseg::offset_of(dseg::Id::voice_volume) + 4), 64);
  // A far pointer takes four bytes, so entry 1 starts at +4 and its segment word is at +6.
  EXPECT_EQ(machine.memory.read16(base + dseg::offset_of(dseg::Id::voice_ptr) + 6), 0x2000);
  EXPECT_EQ(int16_t(song_pos), -1);
  ++song_pos;
  EXPECT_EQ(int16_t(song_pos), 0);
  EXPECT_EQ(dseg::offset_of(dseg::Id::ins_loop_start) % 2, 0);
  EXPECT_LT(dseg::layout_end(), 0x1000);  // far below the stack at the top of the segment
}

}  // namespace

// A machine put back with reset() runs a program as a machine just made does: the same frames,
// DAC bytes, memory, video memory, registers, time and device states, whatever the run before
// the reset left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/clib.h"
#include "pc/machine.h"
#include "tests/support/engine_state.h"
#include "tests/support/scratch_folder.h"

namespace {

// What the front-end is told while the program runs, as text.
struct Observer : pc::HostSink {
  std::string log;
  bool hears_dac() const override { return true; }
  void frame(const pc::FrameInfo& f) override {
    log += "frame " + std::to_string(f.number) + " at " + std::to_string(f.at) + " mode " +
           std::to_string(int(f.mode)) + " start " + std::to_string(f.start) + "\n";
  }
  void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) override {
    log += "dac at " + std::to_string(first) + " every " + std::to_string(period) + ":";
    for (uint8_t b : bytes) {
      log += ' ';
      log += std::to_string(b);
    }
    log += "\n";
  }
  void console_write(std::string_view text) override { log += "console " + std::string(text); }
};

void dsp_write(uint8_t value) {
  while (pc::inp(0x22C) & 0x80) {
  }
  pc::outp(0x22C, value);
}

// A sum of the counts down to 1 stored at ES:DI on, then a far return: run often enough to be
// translated.
constexpr uint8_t loop_code[] = {0xB9, 0xF4, 0x01, 0x31, 0xC0, 0x01, 0xC8, 0xAA, 0xE2, 0xFB, 0xCB};

// A program that touches every part: mode 13h and the planes, the sound card playing a block
// by DMA with its interrupt handled, the far heap, machine code, a file, the keyboard, rand().
// `cut_short` leaves it in the middle of things: the block playing, the file open, a key
// waiting, the engine changed.
void run_program(pc::Machine& machine, bool cut_short) {
  pc::MachineBinding bound(machine);
  pc::Regs mode{};
  mode.ax = 0x0013;
  pc::int86(0x10, mode);
  pc::far_memset({0, 0xA000}, 0x21, 64000);
  pc::pokeb({1234, 0xA000}, 0x42);

  int interrupts = 0;
  pc::setvect(0x0F, pc::native_entry(
                        [&interrupts] {
                          ++interrupts;
                          pc::inp(0x22E);
                          pc::outp(0x20, 0x20);
                        },
                        pc::EntryReturn::interrupt_return));
  pc::outp(0x21, uint8_t(pc::inp(0x21) & 0x7F));
  pc::outp(0x226, 1);
  pc::delay(1);
  pc::outp(0x226, 0);
  pc::delay(1);
  EXPECT_EQ(pc::inp(0x22A), 0xAA);
  dsp_write(0xD1);
  dsp_write(0x40);
  dsp_write(0xD1);  // 47 us a byte

  const pc::FarPtr samples = pc::normalized(pc::farmalloc(256));
  for (uint16_t i = 0; i < 256; ++i) pc::pokeb(samples + i, uint8_t(i * 7));
  const uint32_t linear = samples.linear();
  pc::outp(0x0A, 0x05);
  pc::outp(0x0C, 0x00);
  pc::outp(0x0B, 0x49);
  pc::outp(0x02, uint8_t(linear));
  pc::outp(0x02, uint8_t(linear >> 8));
  pc::outp(0x83, uint8_t(linear >> 16));
  pc::outp(0x03, 199);
  pc::outp(0x03, 0);
  pc::outp(0x0A, 0x01);
  dsp_write(0x14);
  dsp_write(199);
  dsp_write(0);

  const pc::FarPtr code = pc::farmalloc(sizeof loop_code);
  const pc::FarPtr sums = pc::farmalloc(4096);
  pc::far_memcpy(code, loop_code, sizeof loop_code);
  for (int call = 0; call < 4; ++call) {
    pc::Regs& regs = pc::cpu_registers();
    regs.es = sums.seg;
    regs.di = uint16_t(sums.off + call * 500);
    pc::call_far(code);
  }

  const int file = pc::open_read("data.bin");
  EXPECT_EQ(pc::read(file, sums, 100), 5);
  pc::rand();
  if (cut_short) {
    machine.bios.push_key('k', 0x25);
    machine.cpu.set_engine(machine.cpu.engine() == pc::CpuEngine::interpreter
                               ? pc::CpuEngine::translator
                               : pc::CpuEngine::interpreter);
    machine.cpu.set_decode_cache(false);
    return;
  }
  pc::close(file);
  pc::delay(40);
  EXPECT_EQ(interrupts, 1);
  pc::cputs("done\n");
}

// The devices' states a program can see, and what the CPU's engine did, as text.
std::string devices(const pc::Machine& m) {
  const pc::Dma::Channel& c = m.dma.channel(1);
  const pc::TranslatorStats t = m.cpu.translator_stats();
  std::string s;
  for (const uint64_t n : {uint64_t(m.pic.master_mask),
                           uint64_t(m.pic.slave_mask),
                           uint64_t(m.pic.master_irr),
                           uint64_t(m.pic.master_isr),
                           uint64_t(c.address),
                           uint64_t(c.count),
                           uint64_t(c.page),
                           uint64_t(c.mode),
                           uint64_t(c.masked),
                           uint64_t(m.dsp.playing()),
                           uint64_t(m.dsp.time_constant()),
                           uint64_t(m.dsp.speaker_on()),
                           uint64_t(m.vga.mode()),
                           uint64_t(m.heap.free_bytes()),
                           uint64_t(m.dos.open_files()),
                           uint64_t(m.cpu.engine()),
                           uint64_t(m.cpu.decode_cache()),
                           t.regions,
                           t.runs,
                           t.instructions,
                           uint64_t(m.bios.key_waiting())})
    s += std::to_string(n) + " ";
  return s;
}

TEST(MachineReset, RunsAProgramAsAMachineJustMade) {
  const test_support::ScratchFolder folder("reset");
  folder.write("data.bin", "bytes");
  pc::MachineConfig translated;
  translated.data_dir = folder.path();
  pc::MachineConfig interpreted = translated;
  interpreted.engine = pc::CpuEngine::interpreter;
  for (const pc::MachineConfig& config : {translated, interpreted}) {
    SCOPED_TRACE(config.engine == pc::CpuEngine::interpreter ? "interpreter" : "translator");
    Observer seen_fresh, seen_reset;
    pc::Machine used(config);
    used.set_host(&seen_reset);
    run_program(used, true);
    used.reset();
    seen_reset.log.clear();
    pc::Machine fresh(config);
    fresh.set_host(&seen_fresh);
    EXPECT_EQ(devices(used), devices(fresh));
    EXPECT_EQ(
        test_support::differences(test_support::snapshot(fresh), test_support::snapshot(used)), "");

    run_program(fresh, false);
    run_program(used, false);
    EXPECT_EQ(seen_reset.log, seen_fresh.log);
    EXPECT_NE(seen_fresh.log.find("console done"), std::string::npos);
    EXPECT_EQ(devices(used), devices(fresh));
    EXPECT_EQ(
        test_support::differences(test_support::snapshot(fresh), test_support::snapshot(used)), "");
  }
}

// A device given ports of the machine's bus from outside is gone after a reset, wherever they
// lie: among the machine's own devices' ports, which answer again, or anywhere up to the last.
TEST(MachineReset, ForgetsPortsClaimedFromOutside) {
  struct Stranger : pc::PortDevice {
    uint8_t in(uint16_t) override { return 0x5A; }
    void out(uint16_t, uint8_t) override {}
  } stranger;
  pc::MachineConfig config;
  config.engine = pc::CpuEngine::interpreter;
  pc::Machine used(config), fresh(config);
  const uint16_t ports[] = {0x0000, 0x03C4, 0x0300, 0xFFFF};
  for (const uint16_t port : ports) used.ports.map(port, port, &stranger);
  used.reset();
  for (const uint16_t port : ports) EXPECT_EQ(used.ports.in(port), fresh.ports.in(port)) << port;
}

}  // namespace

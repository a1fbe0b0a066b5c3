// The Sound Blaster driver against the machine's DSP, DMA controller, interrupt controllers and
// retrace timing: its port traffic, buffer placement, the interrupt once per frame, stop.
#include <gtest/gtest.h>

#include "common/frame_pacing.h"
#include "tests/sound/driver_fixture.h"
#include "tests/support/engine_state.h"

namespace {

using sound_test::DriverFixture;
using sound_test::mix_calls;
using sound_test::PortAccess;

// Runs the driver's start, interrupt and stop paths on an emulated PC and checks them from
// outside. Building a DriverFixture clears the global mix_calls and puts recorders on the ports;
// sound_start then mixes the prefill and runs the interrupt routine once, so two mixer calls are
// on record when it succeeds. From there idle_until advances virtual time, and the tests read back
// the port log, the mixer calls, the played bytes and the device state. The Running tests begin
// with the driver already started.
constexpr uint16_t dma_mask = 0x0A, dma_mode = 0x0B, dma_flip = 0x0C, dma_addr = 0x02,
                   dma_count = 0x03, dma_page = 0x83, dsp_cmd = 0x22C, pic_cmd = 0x20;

// Pointers are written offset first: {0010h, 1234h} is 1234:0010, linear 12350h. Normalizing
// leaves an offset below 16 (1235:0000); page alignment leaves a segment that is a multiple of
// 1000h (1000:2350), so the offset is the position within the 64K page.
TEST(FarPointers, NormalizeAndPageAlignKeepTheAddress) {
  struct Case {
    pc::FarPtr in, normal, paged;
  } cases[] = {
      {{0x0010, 0x1234}, {0x0000, 0x1235}, {0x2350, 0x1000}},
      {{0x0004, 0x1100}, {0x0004, 0x1100}, {0x1004, 0x1000}},
      {{0xFFFF, 0x0000}, {0x000F, 0x0FFF}, {0xFFFF, 0x0000}},
      {{0x0003, 0x2000}, {0x0003, 0x2000}, {0x0003, 0x2000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_far(c.in), c.normal) << std::hex << c.in.seg << ":" << c.in.off;
    EXPECT_EQ(page_align_far(c.in), c.paged) << std::hex << c.in.seg << ":" << c.in.off;
  }
}

TEST(PicSetIrq, ChangesOnlyTheLinesBitOfItsController) {
  struct Case {
    uint16_t irq, enable;
    uint8_t master_before, slave_before, master_after, slave_after;
    size_t port_accesses;
  } cases[] = {
      {7, 1, 0xFF, 0xFF, 0x7F, 0xFF, 2},  {7, 0, 0x7F, 0xFF, 0xFF, 0xFF, 2},
      {12, 1, 0xFF, 0xFF, 0xFF, 0xEF, 2}, {12, 0, 0x00, 0xEF, 0x00, 0xFF, 2},
      {0, 1, 0xB8, 0x9D, 0xB8, 0x9D, 2},  {16, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case starts with an empty log. The masks are then set on the device
    // itself, past the recorder, so the access count is that of pic_set_irq alone.
    DriverFixture f(21000);
    f.machine.pic.master_mask = c.master_before;
    f.machine.pic.slave_mask = c.slave_before;
    pic_set_irq(c.irq, c.enable);
    EXPECT_EQ(f.machine.pic.master_mask, c.master_after) << c.irq << "," << c.enable;
    EXPECT_EQ(f.machine.pic.slave_mask, c.slave_after) << c.irq << "," << c.enable;
    EXPECT_EQ(f.log.size(), c.port_accesses) << c.irq;
  }
}

// What one run of the interrupt routine writes, from the DSP's acknowledge on.
std::vector<PortAccess> block_start_writes(pc::FarPtr half, uint16_t len) {
  // Both the DMA controller and the DSP take the length less one, low byte first: 295 bytes give
  // 294 = 126h, sent as 26h, 01h.
  const uint16_t count = uint16_t(len - 1);
  return {
      {dma_mask, 0x05, true},
      {dma_flip, 0x00, true},
      {dma_mode, 0x49, true},
      {dma_addr, uint8_t(half.off), true},
      {dma_addr, uint8_t(half.off >> 8), true},
      {dma_page, uint8_t(half.seg >> 12), true},
      {dma_count, uint8_t(count), true},
      {dma_count, uint8_t(count >> 8), true},
      {dma_mask, 0x01, true},
      {dsp_cmd, 0x14, true},
      {dsp_cmd, uint8_t(count), true},
      {dsp_cmd, uint8_t(count >> 8), true},
      {pic_cmd, 0x20, true},
  };
}

// The time constant is 256 less the whole microseconds per sample: at 21000 Hz 1000000 / 21000
// gives 47, and 256 - 47 = 209 = D1h. Each block plays slightly fewer bytes than are mixed, 295 of
// 300 at that rate.
TEST(SoundStart, RatesGiveTheirBlockLengthsTimeConstantsAndPortTraffic) {
  struct Case {
    uint16_t rate, mix_samples, block_len;
    uint8_t time_constant;
  } cases[] = {
      {8000, 114, 112, 0x83},  {10000, 142, 140, 0x9C}, {13000, 185, 182, 0xB4},
      {16000, 228, 224, 0xC2}, {21000, 300, 295, 0xD1},
  };
  for (const Case& c : cases) {
    DriverFixture f(c.rate);
    sound_start();
    ASSERT_TRUE(sound_started());
    EXPECT_EQ(mix_samples, c.mix_samples);
    EXPECT_EQ(block_len, c.block_len);
    EXPECT_EQ(f.machine.dsp.time_constant(), c.time_constant);
    EXPECT_TRUE(f.machine.dsp.speaker_on());
    EXPECT_EQ(dma_half[1].off - dma_half[0].off, c.rate / 50);
    ASSERT_EQ(mix_calls.size(), 2u);  // the prefill and the first interrupt's mix
    EXPECT_EQ(mix_calls[0].samples, c.mix_samples);

    // The first interrupt: the DSP acknowledged, then the block from half 0.
    size_t ack = f.log.size();
    while (ack > 0 && !(f.log[ack - 1].port == 0x22E && !f.log[ack - 1].write)) --ack;
    // The backward search stops just past the latest read of 22Eh, or at 0 when there was none.
    ASSERT_GT(ack, 0u) << c.rate;
    std::vector<PortAccess> writes = f.writes_from(ack);
    // Thirteen is the length of the list block_start_writes returns; change the two together.
    writes.erase(writes.begin() + 13, writes.end());  // the rest is the next interrupt's, if any
    EXPECT_EQ(writes, block_start_writes(dma_half[0], c.block_len)) << c.rate;
  }
}

TEST(SoundStart, StartUpOrderResetSpeakerRateThenLine7) {
  DriverFixture f(21000);
  f.machine.pic.master_mask = 0xFF;
  sound_start();
  // The fixture's own set-up bypasses the recorders, so entry 0 is already the driver's first
  // write.
  std::vector<PortAccess> w = f.writes_from(0);
  // The reset handshake answered at once: one try.
  ASSERT_GE(w.size(), 8u);
  EXPECT_EQ(w[0], (PortAccess{0x226, 1, true}));
  EXPECT_EQ(w[1], (PortAccess{0x226, 0, true}));
  EXPECT_EQ(w[2], (PortAccess{dsp_cmd, 0xD1, true}));
  EXPECT_EQ(w[3], (PortAccess{dsp_cmd, 0x40, true}));
  // The same byte as the speaker command two writes earlier, but here it is the operand of 40h:
  // the time constant for 21000 Hz.
  EXPECT_EQ(w[4], (PortAccess{dsp_cmd, 0xD1, true}));
  // FFh with only bit 7 cleared. It comes after the DSP is set up, and the first block's DMA
  // programming follows it.
  EXPECT_EQ(w[5], (PortAccess{0x21, 0x7F, true}));
  EXPECT_EQ(w[6], (PortAccess{dma_mask, 0x05, true}));
  EXPECT_EQ(mix_calls[0].out, dma_half[0]);  // the prefill, before line 7 was unmasked
}

// A DMA transfer cannot cross a 64K page, so both halves must share one. From 1FCC:0004 the 840
// bytes would start at page offset FCC4h and run past its end; the buffer moves up 828 bytes to
// 2000:0000 instead, and 828 + 840 = 1668 still fits the 1696 allocated.
TEST(SoundStart, DoubleBufferStaysInsideOne64KPage) {
  // 21000 Hz: n = 420; the heap's first block is at first_seg:0004.
  struct Case {
    uint16_t first_seg;
    pc::FarPtr half0, half1;
  } cases[] = {
      {0x1FCB, {0xFCB4, 0x1000}, {0xFE58, 0x1000}},  // page offset FCB4h = FFFEh - 2n: stays
      {0x1FCC, {0x0000, 0x2000}, {0x01A4, 0x2000}},  // one paragraph on: to the next page
      {0x2000, {0x0004, 0x2000}, {0x01A8, 0x2000}},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.heap_first_seg = c.first_seg;
    DriverFixture f(21000, config);
    sound_start();
    EXPECT_EQ(dma_half[0], c.half0) << std::hex << c.first_seg;
    EXPECT_EQ(dma_half[1], c.half1) << std::hex << c.first_seg;
    // Both halves' played bytes lie between the block's start and its end.
    const uint32_t block = uint32_t(c.first_seg) * 16 + 4;
    EXPECT_GE(dma_half[0].linear(), block);
    EXPECT_LE(dma_half[1].linear() + 420u, block + 1696u);
  }
}

TEST(SoundStart, OutOfMemoryLeavesLine7MaskedAndTheVectorAlone) {
  pc::MachineConfig config;
  config.heap_end_seg = uint16_t(config.heap_first_seg + 0x60);  // 1.5 KiB: less than 1696 bytes
  DriverFixture f(21000, config);
  const pc::FarPtr vector_before = pc::getvect(0x0F);
  sound_start();
  EXPECT_FALSE(sound_started());
  EXPECT_EQ(f.t.console(), "\nOut of memory!\n");
  EXPECT_EQ(pc::getvect(0x0F), vector_before);
  EXPECT_EQ(f.machine.pic.master_mask & 0x80, 0x80);
  EXPECT_TRUE(mix_calls.empty());
  EXPECT_TRUE(f.machine.dsp.speaker_on());
  EXPECT_EQ(f.machine.dsp.time_constant(), 0xD1);
  // Several frames' worth of time, in which a live interrupt would have set frame_ready.
  f.idle_until(f.machine.clock.now() + 100 * pc::ns_per_ms);
  EXPECT_EQ(frame_ready, 0);
}

TEST(SoundStart, NoCardAnsweringGivesUpAfterTheWriteTimeout) {
  DriverFixture f(21000);
  // Unmaps the DSP after the fixture has mapped its recorder there, so nothing is behind the
  // card's ports.
  f.machine.ports.map(pc::Dsp::base_port, pc::Dsp::last_port, nullptr);
  sound_start();
  EXPECT_FALSE(sound_started());
  EXPECT_EQ(f.t.console(), "\nNo Sound Blaster answers at 220h!\n");
  // 100 reset tries of 4 ms, then the write timeout.
  const pc::Nanos took = f.machine.clock.now();
  EXPECT_GE(took, 400 * pc::ns_per_ms + dsp_write_timeout_ns);
  EXPECT_LT(took, 520 * pc::ns_per_ms + dsp_write_timeout_ns);
  // Vector 08h is left unhooked here, so equality shows that 0Fh was not hooked either.
  EXPECT_EQ(pc::getvect(0x0F), (pc::FarPtr{pc::getvect(0x08)}));  // still the BIOS's default
}

// A failed assertion in SetUp keeps the test body from running, so the tests can rely on a started
// driver and at least two recorded mixer calls.
struct Running : ::testing::Test {
  DriverFixture f{21000};
  void SetUp() override {
    sound_start();
    ASSERT_TRUE(sound_started());
  }
};

TEST_F(Running, OneInterruptPerFrameEachBlockStartingAtARetrace) {
  const size_t first = mix_calls.size();
  const pc::Nanos from = f.machine.clock.now();
  f.idle_until(from + 70 * test_support::frame_period);
  const size_t runs = mix_calls.size() - first;
  // One either way, because the window's ends may fall on either side of an interrupt.
  EXPECT_GE(runs, 69u);
  EXPECT_LE(runs, 71u);
  // Looking back to i - 1 is valid because first is at least 2 after start-up.
  for (size_t i = first; i < mix_calls.size(); ++i) {
    const pc::Nanos gap = mix_calls[i].at - mix_calls[i - 1].at;
    EXPECT_NEAR(double(gap), double(test_support::frame_period), 20'000.0) << i;
    // The routine mixed right after starting its block, inside the retrace, interrupts off.
    EXPECT_TRUE(f.machine.vga.in_vertical_retrace(mix_calls[i].at)) << i;
    EXPECT_FALSE(mix_calls[i].interrupts_enabled) << i;
  }
  EXPECT_FALSE(mix_calls[1].interrupts_enabled);  // the first run, called by the start-up
  EXPECT_TRUE(f.machine.cpu.interrupts_enabled());
}

// Each interrupt starts the half that is ready and then mixes into the other. The prefill, call 0,
// fills half 0; the first interrupt plays it while call 1 fills half 1. At 21000 Hz a tick falls
// once per 300-sample call, so the volume, and with it the byte value, identifies the call.
TEST_F(Running, HalvesAlternateAndEachBlockPlaysWhatThePreviousInterruptMixed) {
  f.idle_until(f.machine.clock.now() + 6 * test_support::frame_period);
  ASSERT_GE(mix_calls.size(), 7u);
  for (size_t k = 0; k < mix_calls.size(); ++k) EXPECT_EQ(mix_calls[k].out, dma_half[k % 2]) << k;
  // Block k plays the bytes of mix call k, block_len of them, one per DSP period.
  f.machine.dsp.catch_up(f.machine.clock.now());
  ASSERT_GE(f.played.size(), 5u * block_len);
  // 47 microseconds per byte, in nanoseconds. A block's 295 bytes last 13.865 ms, which ends it
  // before the next frame at 70 Hz.
  constexpr pc::Nanos period = (256 - 0xD1) * 1000;
  for (size_t k = 0; k < 5; ++k) {
    const size_t first = k * block_len;
    for (size_t i = 0; i < block_len; ++i)
      ASSERT_EQ(f.played[first + i].value, 0x80 + k) << k << "," << i;
    EXPECT_EQ(f.played[first + block_len - 1].at - f.played[first].at, (block_len - 1) * period);
    EXPECT_TRUE(f.machine.vga.in_vertical_retrace(f.played[first].at)) << k;
  }
}

// With fast_machine set, a signal left from an earlier frame does not satisfy the wait: one more
// interrupt has to run, and the flag is still set on return.
TEST_F(Running, StrictWaitFrameWaitsForTheNextInterrupt) {
  fast_machine = 1;
  f.idle_until(f.machine.clock.now() + 3 * test_support::frame_period);
  ASSERT_EQ(frame_ready, 1);
  const size_t before = mix_calls.size();
  wait_frame();
  EXPECT_EQ(mix_calls.size(), before + 1);
  EXPECT_EQ(frame_ready, 1);
}

// Here a signal already raised is accepted and consumed, so the first call returns within 100
// microseconds with the flag at 0, and the second has to wait for an interrupt.
TEST_F(Running, LenientWaitFrameReturnsAtOnceForASignalThatCameAndWaitsAfter) {
  fast_machine = 0;
  f.idle_until(f.machine.clock.now() + 3 * test_support::frame_period);
  const size_t before = mix_calls.size();
  const pc::Nanos t = f.machine.clock.now();
  wait_frame();
  EXPECT_EQ(mix_calls.size(), before);
  EXPECT_LT(f.machine.clock.now() - t, 100'000);
  EXPECT_EQ(frame_ready, 0);
  wait_frame();
  EXPECT_EQ(mix_calls.size(), before + 1);
}

TEST_F(Running, StopRestoresTheVectorMasksLine7AndSilencesTheCard) {
  f.idle_until(f.machine.clock.now() + 2 * test_support::frame_period);
  // The driver hooks only 0Fh, so 08h still shows the default that 0Fh should return to.
  const pc::FarPtr bios_default = pc::getvect(0x08);
  EXPECT_NE(pc::getvect(0x0F), bios_default);
  EXPECT_EQ(saved_vector, bios_default);
  sound_stop();
  EXPECT_EQ(pc::getvect(0x0F), bios_default);
  EXPECT_EQ(f.machine.pic.master_mask & 0x80, 0x80);
  EXPECT_FALSE(f.machine.dsp.speaker_on());
  EXPECT_FALSE(f.machine.dsp.playing());
  EXPECT_TRUE(f.machine.dma.channel(1).masked);
  // Five more frames without a new mixer call show that the retraces no longer lead to the
  // routine.
  const size_t after = mix_calls.size();
  f.idle_until(f.machine.clock.now() + 5 * test_support::frame_period);
  EXPECT_EQ(mix_calls.size(), after);
}

TEST_F(Running, HandlerLeavesTheInterruptedRegistersAsTheyWere) {
  pc::Regs& regs = f.machine.cpu.regs;
  // Distinct values make a clobbered or swapped register show up in the comparison.
  regs.ax = 0x1111, regs.bx = 0x2222, regs.ds = 0x3333, regs.es = 0x4444, regs.si = 0x5555;
  const pc::Regs before = regs;
  const size_t calls = mix_calls.size();
  f.idle_until(f.machine.clock.now() + 2 * test_support::frame_period);
  // Without an interrupt in between, the register checks would pass without testing anything.
  ASSERT_GT(mix_calls.size(), calls);
  EXPECT_EQ(test_support::register_differences(before, regs), "");
  EXPECT_EQ(test_support::flag_differences(before.flags, regs.flags), "");
}

}  // namespace

// The DSP on the machine's buses: reset handshake, busy bit, timed DMA playback, its IRQ.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pc/machine.h"

namespace {

struct Played {
  pc::Nanos at;
  uint8_t value;
  bool operator==(const Played&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Played& p) {
    return out << int(p.value) << " at " << p.at;
  }
};

struct DspFixture : ::testing::Test {
  pc::Machine machine;
  std::vector<Played> played;

  DspFixture() {
    machine.dsp.set_output([this](pc::Nanos first, pc::Nanos period, std::span<const uint8_t> run) {
      for (size_t i = 0; i < run.size(); ++i)
        played.push_back({first + pc::Nanos(i) * period, run[i]});
    });
  }
  pc::Nanos now() const { return machine.clock.now(); }
  void run_until(pc::Nanos t) {
    machine.clock.advance_to(t);
    machine.clock.run_due();
  }
  uint8_t in(uint16_t port) { return machine.ports.in(port); }
  void out(uint16_t port, uint8_t v) { machine.ports.out(port, v); }
  // Waits out the busy bit, then writes: what a careful driver does.
  void write(uint8_t v) {
    while (in(0x22C) & 0x80) run_until(now() + 500);
    out(0x22C, v);
  }
  void reset() {
    out(0x226, 1);
    out(0x226, 0);
    run_until(now() + pc::Dsp::reset_delay);
  }
  // Channel 1 reads `count` + 1 bytes from linear address 20000h.
  void program_dma(uint16_t count) {
    out(0x0A, 0x05);
    out(0x0C, 0x00);
    out(0x0B, 0x49);
    out(0x02, 0x00);
    out(0x02, 0x00);
    out(0x83, 0x02);
    out(0x03, uint8_t(count));
    out(0x03, uint8_t(count >> 8));
    out(0x0A, 0x01);
  }
};

TEST_F(DspFixture, ResetAnswersAAAfterADelay) {
  out(0x226, 1);
  run_until(now() + 3000);
  out(0x226, 0);
  EXPECT_EQ(in(0x22E) & 0x80, 0);
  EXPECT_NE(in(0x22A), 0xAA);
  EXPECT_EQ(in(0x22C) & 0x80, 0x80);  // not ready for commands either
  run_until(now() + pc::Dsp::reset_delay);
  EXPECT_EQ(in(0x22E) & 0x80, 0x80);
  EXPECT_EQ(in(0x22A), 0xAA);
  EXPECT_EQ(in(0x22E) & 0x80, 0);  // the byte was taken
  EXPECT_EQ(in(0x22C) & 0x80, 0);
}

TEST_F(DspFixture, BusyBrieflyAfterEachWriteAndBytesWrittenWhileBusyAreLost) {
  reset();
  out(0x22C, 0x40);
  EXPECT_EQ(in(0x22C) & 0x80, 0x80);
  out(0x22C, 0x83);  // lost
  run_until(now() + pc::Dsp::write_busy_time);
  EXPECT_EQ(in(0x22C) & 0x80, 0);
  out(0x22C, 0xD1);
  EXPECT_EQ(machine.dsp.time_constant(), 0xD1);
  EXPECT_FALSE(machine.dsp.speaker_on());
}

TEST_F(DspFixture, SingleCycleBlockPlaysOneBytePerPeriodThenRaisesIrq7) {
  constexpr int n = 5;
  for (int i = 0; i < n + 1; ++i) machine.memory.write8(0x20000u + i, uint8_t(0x40 + i));
  machine.pic.master_mask = 0x7F;
  reset();
  write(0xD1);
  write(0x40);
  write(0xD1);  // 256 - 209 = 47 us per sample
  program_dma(n - 1);
  write(0x14);
  write(uint8_t(n - 1));
  write(0x00);
  const pc::Nanos start = now();
  constexpr pc::Nanos period = 47'000;
  EXPECT_TRUE(played.empty());
  run_until(start + 2 * period);  // nothing is seen before its time
  machine.dsp.catch_up(now());
  EXPECT_EQ(played.size(), 3u);
  EXPECT_EQ(machine.dsp.next_event(), start + n * period);
  run_until(start + n * period - 1);
  EXPECT_FALSE(machine.pic.has_pending());
  run_until(start + n * period);
  std::vector<Played> expected;
  for (int i = 0; i < n; ++i) expected.push_back({start + i * period, uint8_t(0x40 + i)});
  EXPECT_EQ(played, expected);
  EXPECT_FALSE(machine.dsp.playing());
  ASSERT_TRUE(machine.pic.has_pending());
  EXPECT_EQ(machine.pic.acknowledge(), 0x0F);
}

// A time constant written during a block: the bytes played keep their times, the next one
// comes when it was due and every one after it a new period apart, the interrupt with them.
// The rate raised once put later bytes before earlier ones (the rest of the block re-timed
// from its start).
TEST_F(DspFixture, NewRateInTheMiddleOfABlockGoesOnFromTheNextByte) {
  constexpr struct {
    const char* what;
    uint8_t before, after;  // time constants
  } cases[] = {{"raised", 131, 146}, {"lowered", 146, 131}};
  constexpr int n = 20, played_first = 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    played.clear();
    for (int i = 0; i < n; ++i) machine.memory.write8(0x20000u + i, uint8_t(i));
    machine.pic.master_mask = 0x7F;
    reset();
    write(0xD1);
    write(0x40);
    write(c.before);
    program_dma(n - 1);
    write(0x14);
    write(uint8_t(n - 1));
    write(0x00);
    const pc::Nanos start = now();
    const pc::Nanos before = (256 - c.before) * 1000, after = (256 - c.after) * 1000;
    run_until(start + (played_first - 1) * before + before / 2);
    write(0x40);
    write(c.after);
    std::vector<Played> expected;
    for (int i = 0; i < n; ++i) {
      const pc::Nanos at = i <= played_first
                               ? start + i * before
                               : start + played_first * before + (i - played_first) * after;
      expected.push_back({at, uint8_t(i)});
    }
    const pc::Nanos end = start + played_first * before + (n - played_first) * after;
    run_until(end - 1);
    EXPECT_FALSE(machine.pic.has_pending());
    run_until(end);
    EXPECT_TRUE(machine.pic.has_pending());
    EXPECT_EQ(played, expected);
    machine.pic.acknowledge();
    machine.pic.out(0x20, 0x20);
    in(0x22E);
  }
}

// Nobody listening (a headless run without --wav): the bytes are not fetched, but the
// controller moves on through the block as the card takes them, to its terminal count.
TEST_F(DspFixture, UnheardBlockStillMovesTheControllerOnInTime) {
  machine.dsp.set_output(nullptr);
  machine.pic.master_mask = 0x7F;
  reset();
  write(0xD1);
  write(0x40);
  write(0xD1);  // 47 us per sample
  program_dma(9);
  write(0x14);
  write(9);
  write(0x00);
  const pc::Nanos start = now();
  run_until(start + 4 * 47'000);
  machine.dsp.catch_up(now());
  EXPECT_EQ(machine.dma.channel(1).address, 5);
  EXPECT_FALSE(machine.dma.channel(1).masked);
  run_until(start + 10 * 47'000);
  EXPECT_TRUE(machine.dma.channel(1).masked);
  EXPECT_EQ(machine.dma.channel(1).address, 10);
  EXPECT_TRUE(machine.pic.has_pending());
}

TEST_F(DspFixture, NoNewInterruptUntilTheLastIsAcknowledged) {
  machine.pic.master_mask = 0x7F;
  reset();
  write(0x40);
  write(0xFF);  // 1 us per sample
  const auto play_block = [&] {
    program_dma(1);
    write(0x14);
    write(0x01);
    write(0x00);
    run_until(now() + 10'000);
  };
  play_block();
  EXPECT_EQ(machine.pic.acknowledge(), 0x0F);
  machine.pic.out(0x20, 0x20);
  play_block();
  EXPECT_FALSE(machine.pic.has_pending());
  in(0x22E);
  play_block();
  EXPECT_TRUE(machine.pic.has_pending());
}

TEST_F(DspFixture, ResetCutsOffTheBlockWithoutAnInterrupt) {
  machine.pic.master_mask = 0x7F;
  reset();
  write(0xD1);
  program_dma(99);
  write(0x14);
  write(99);
  write(0x00);
  run_until(now() + 1'000'000);
  machine.dsp.catch_up(now());
  const size_t heard = played.size();
  EXPECT_GT(heard, 0u);
  out(0x226, 1);
  out(0x226, 0);
  run_until(now() + 100'000'000);
  EXPECT_FALSE(machine.pic.has_pending());
  EXPECT_EQ(played.size(), heard);
}

}  // namespace

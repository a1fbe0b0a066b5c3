// The DAC stream resampled for the host: exact sample times, hold in the gaps, the WAV file.
#include "host/run/audio_out.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

// One byte on its own, at `at`.
template <class Sink>
void dac_byte(Sink& sink, pc::Nanos at, uint8_t value) {
  sink.dac_bytes(at, 1, {&value, 1});
}

std::vector<int16_t> render(host::DacResampler& r, pc::Nanos until) {
  std::vector<int16_t> out;
  r.render_until(until, out);
  return out;
}

TEST(DacResampler, SilenceBeforeTheFirstByteThenHoldsEachByteThroughTheGaps) {
  host::DacResampler r(48000);  // outputs at k * 20833.3 ns
  dac_byte(r, 50'000, 0x81);    // between outputs 2 and 3
  dac_byte(r, 62'500, 0x7F);    // exactly at output 3
  dac_byte(r, 70'000, 0xFF);    // replaced before output 4 by the next byte
  dac_byte(r, 80'000, 0x00);
  // Nothing more until 1 ms (output 48): the DAC holds 00h through the gap.
  dac_byte(r, 1'000'000, 0x90);
  const std::vector<int16_t> out = render(r, 1'000'000);
  ASSERT_EQ(out.size(), 49u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], -256);
  for (size_t k = 4; k < 48; ++k) EXPECT_EQ(out[k], -32768) << k;
  EXPECT_EQ(out[48], 0x10 * 256);
}

TEST(DacResampler, RendersAcrossFlushesAsInOnePiece) {
  // A 21276.6 Hz block of ten bytes (47 us each) in two runs, flushed at awkward times.
  const auto feed = [](host::DacResampler& r) {
    uint8_t bytes[10];
    for (int i = 0; i < 10; ++i) bytes[i] = uint8_t(0x80 + 8 * i);
    r.dac_bytes(0, 47'000, {bytes, 3});
    r.dac_bytes(3 * 47'000, 47'000, {bytes + 3, 7});
  };
  host::DacResampler whole(48000), pieces(48000);
  feed(whole);
  feed(pieces);
  std::vector<int16_t> a = render(whole, 1'000'000), b;
  for (pc::Nanos t : {1, 20'833, 20'834, 333'333, 1'000'000}) pieces.render_until(t, b);
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), 49u);
  // Output k shows byte floor(k * 20833.3 / 47000).
  for (size_t k = 0; k < a.size(); ++k) {
    const int byte = std::min<int>(9, int(k * 1'000'000'000ull / 48000 / 47'000));
    EXPECT_EQ(a[k], 8 * byte * 256) << k;
  }
}

TEST(DacResampler, LateFlushKeepsOnlyTheLastByteOfAGapWithoutOutputs) {
  host::DacResampler r(8000);  // outputs every 125 us
  dac_byte(r, 10'000, 0x10);
  dac_byte(r, 20'000, 0x20);
  EXPECT_EQ(render(r, 100'000), std::vector<int16_t>{0});
  EXPECT_EQ(render(r, 250'000), (std::vector<int16_t>{(0x20 - 128) * 256, (0x20 - 128) * 256}));
}

// A device that records what it is fed; it opens at `rate_hz`, at once or when the card plays.
struct FakeSink : host::AudioSink {
  int rate = 0;
  std::vector<int16_t>* fed;
  int rate_hz() const override { return rate; }
  void queue(const std::vector<int16_t>& samples) override {
    fed->insert(fed->end(), samples.begin(), samples.end());
  }
  double queued_seconds() const override { return 0; }
  void pause(bool) override {}
};

TEST(AudioOut, ADeviceOpenFromTheStartHearsSilenceFirstOneOpenAtTheCardsRateFromItsFirstByte) {
  struct Case {
    const char* name;
    bool open_at_start;
    size_t silent_samples;  // fed before the card's first byte
  };
  for (const Case& c : {Case{"open at start", true, 20}, Case{"opens at the card", false, 0}}) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> fed;
    auto sink = std::make_unique<FakeSink>();
    FakeSink& device = *sink;
    device.fed = &fed;
    device.rate = c.open_at_start ? 20000 : 0;
    host::AudioOut audio("", std::move(sink));
    EXPECT_EQ(audio.has_device(), c.open_at_start);
    audio.flush(900'000);
    device.rate = 20000;  // the card's first block starts: outputs every 50 us
    const uint8_t bytes[] = {0xC0, 0x40};
    audio.dac_bytes(1'000'000, 50'000, bytes);  // at outputs 20 and 21
    audio.flush(2'000'000);
    EXPECT_TRUE(audio.has_device());
    ASSERT_EQ(fed.size(), c.silent_samples + 21);
    for (size_t k = 0; k < c.silent_samples; ++k) EXPECT_EQ(fed[k], 0) << k;
    EXPECT_EQ(fed[c.silent_samples], 0x40 * 256);
    for (size_t k = c.silent_samples + 1; k < fed.size(); ++k) EXPECT_EQ(fed[k], -0x40 * 256) << k;
  }
}

TEST(AudioOut, WavHoldsFortyEightThousandSamplesPerSecondOfMachineTime) {
  const test_support::ScratchFolder scratch("audio");
  const auto path = scratch / "out.wav";
  {
    host::AudioOut audio(path.string(), nullptr);
    EXPECT_FALSE(audio.has_device());
    EXPECT_EQ(audio.queued_seconds(), 0.0);
    dac_byte(audio, 0, 0xC0);
    audio.flush(500'000'000);
    dac_byte(audio, 600'000'000, 0x40);  // output 28800
    audio.flush(999'999'999);
    audio.finish();
  }
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 2 * 48000);
  const auto s16 = [&](size_t k) {
    return int16_t(uint8_t(bytes[44 + 2 * k]) | (uint8_t(bytes[45 + 2 * k]) << 8));
  };
  EXPECT_EQ(s16(0), 0x40 * 256);
  EXPECT_EQ(s16(28799), 0x40 * 256);
  EXPECT_EQ(s16(28800), -0x40 * 256);
  EXPECT_EQ(s16(47999), -0x40 * 256);
}

}  // namespace

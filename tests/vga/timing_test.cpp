// Retrace timing: 449 lines of 800 dots at 25.175 MHz, the retrace on lines 412 and 413.
#include <gtest/gtest.h>

#include "tests/support/vga_card.h"

namespace {

using test_support::VgaCard;

// About 31,777.6 ns.
constexpr double ns_per_line = 800 * 1e9 / 25.175e6;

// Dot d of the run falls at d * 1e9 / 25.175e6 ns, truncated.
pc::Nanos dot_time(int64_t dot) {
  // 1e9 / 25.175e6 reduces exactly to 40000 / 1007. Multiplying first means the only rounding is
  // the final truncation.
  return dot * 40000 / 1007;
}

TEST(VgaTiming, ListenerGetsEveryFrameOnceAtItsRetraceStart) {
  VgaCard card;
  // The low five bits of 47h are the 7 that each frame must report as max_scan; bit 6 is not part
  // of it.
  card.set(0x3D4, 0x09, 0x47);
  card.run_until(pc::Nanos(1'000) * 1'000'000);  // one second
  // Frame 69 reaches its retrace at about 0.998 s and frame 70 only at 1.012 s, so one second
  // holds frames 0 to 69.
  ASSERT_EQ(card.frames.size(), 70u);
  for (size_t n = 0; n < card.frames.size(); ++n) {
    EXPECT_EQ(card.frames[n].number, n);
    EXPECT_EQ(card.frames[n].at, dot_time((int64_t(n) * 449 + 412) * 800));
    EXPECT_EQ(card.frames[n].mode, pc::DisplayMode::text);
    EXPECT_EQ(card.frames[n].max_scan, 7);
  }
  const pc::Nanos period = card.frames[1].at - card.frames[0].at;
  EXPECT_NEAR(double(period), 14'268'123.0, 1.0);  // 70.086 Hz
}

// A frame lasts 14,268,123.138 ns. Adding up a period cut to whole nanoseconds would be some
// 138,000 ns early after a million frames, more than the 63,555 ns of the retrace itself. The four
// checks pin both edges to the nanosecond: the start is inside the retrace, the end is outside.
TEST(VgaTiming, RetraceTimesDoNotDriftOverLongRuns) {
  VgaCard card;
  constexpr int64_t frame = 1'000'000;  // about four hours
  EXPECT_TRUE(card.vga.in_vertical_retrace(dot_time((frame * 449 + 412) * 800)));
  EXPECT_FALSE(card.vga.in_vertical_retrace(dot_time((frame * 449 + 412) * 800) - 1));
  EXPECT_TRUE(card.vga.in_vertical_retrace(dot_time((frame * 449 + 414) * 800) - 1));
  EXPECT_FALSE(card.vga.in_vertical_retrace(dot_time((frame * 449 + 414) * 800)));
}

TEST(VgaTiming, StatusBit3IsSetForTwoLinesOfEachFrame) {
  VgaCard card;
  const pc::Nanos frame_start = dot_time(449 * 800);  // frame 1
  pc::Nanos set_from = -1, set_until = -1;
  // Sampling every 100 ns finds an edge up to 100 ns late, which is the tolerance allowed below.
  for (pc::Nanos t = frame_start; t < frame_start + 14'268'124; t += 100) {
    card.clock.advance_to(t);
    const bool retrace = card.vga.in(0x3DA) & 0x08;
    if (retrace && set_from < 0) set_from = t;
    if (!retrace && set_from >= 0 && set_until < 0) set_until = t;
  }
  EXPECT_NEAR(double(set_from - frame_start), 412 * ns_per_line, 100.0);
  EXPECT_NEAR(double(set_until - set_from), 2 * ns_per_line, 100.0);
}

TEST(VgaTiming, StatusBit0IsSetOutsideTheActivePicture) {
  VgaCard card;
  struct Case {
    int line, dot;
    uint8_t status;
  };
  // The cases are in time order because one clock moves forward through them. Status 09h is bit 3
  // for the retrace plus bit 0 for being outside the picture.
  for (const Case c :
       {Case{0, 0, 0x00}, Case{0, 639, 0x00}, Case{0, 640, 0x01}, Case{399, 100, 0x00},
        Case{400, 100, 0x01}, Case{412, 0, 0x09}, Case{413, 799, 0x09}, Case{414, 0, 0x01}}) {
    card.clock.advance_to(dot_time((449 + c.line) * 800 + c.dot));
    EXPECT_EQ(card.vga.in(0x3DA), c.status) << c.line << ":" << c.dot;
  }
}

TEST(VgaTiming, RetraceEndIsAnEventSoWaitsCanSkipToIt) {
  VgaCard card;
  EXPECT_EQ(card.vga.next_event(), dot_time(412 * 800));
  card.run_until(card.vga.next_event());
  // Once the clock stands on the retrace start, the next event is its end two lines later, not the
  // next frame's start.
  EXPECT_EQ(card.vga.next_event(), dot_time(414 * 800));
}

TEST(VgaTiming, EachFrameReportsTheStartAddressAtItsEndingRetrace) {
  VgaCard card;
  card.set(0x3D4, 0x0C, 0x3E);
  // 3E80h is 16000, and the 0050h written after the first retrace is 80. The third frame has no
  // writes and keeps 80.
  card.set(0x3D4, 0x0D, 0x80);
  card.next_retrace();
  card.set(0x3D4, 0x0C, 0x00);
  card.set(0x3D4, 0x0D, 0x50);
  card.next_retrace();
  card.next_retrace();
  ASSERT_EQ(card.frames.size(), 3u);
  EXPECT_EQ(card.frames[0].start, 16000);
  EXPECT_EQ(card.frames[1].start, 80);
  EXPECT_EQ(card.frames[2].start, 80);
}

}  // namespace

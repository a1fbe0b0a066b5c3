// The particle reveal: its distance picture, the particles' motion, bounds and respawns, and
// the scene run through the machine with its fade.
#include "scenes/particle_reveal.h"

#include <gtest/gtest.h>

#include "gfx/trig.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/particle_motion.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using scenes_test::Rgb;
using scenes_test::SceneRun;

constexpr Rgb black{0, 0, 0};
// Screen row 100, column 160: the place of a particle whose coordinates are both 0.
constexpr uint16_t centre_offset = 320 * 100 + 160;

uint8_t screen_byte(SceneRun& run, uint16_t offset) {
  return run.machine().memory.read8(pc::FarPtr{offset, pc::memory_map::video_seg});
}

TEST(DistancePicture, GrowsWithTheCityBlockDistanceIncludingTheRowsBelowTheScreen) {
  SceneRun run;
  const pc::FarPtr picture = pc::farmalloc(distance_buffer_bytes);
  fill_distance_picture(picture);
  struct Point {
    int16_t x, y;
    uint8_t value;
  };
  // The value is the sum of the two distances from (160, 100), divided by 4 and truncated: the top
  // left corner gives (160 + 100) / 4 = 65, three columns from the centre still 0, four columns 1.
  // Row 203 is included because particles can be drawn below row 199.
  for (const Point& p :
       {Point{0, 0, 65}, Point{319, 199, 64}, Point{160, 100, 0}, Point{163, 100, 0},
        Point{164, 100, 1}, Point{0, 203, 65}, Point{319, 203, 65}}) {
    EXPECT_EQ(uint8_t(picture[uint16_t(320 * p.y + p.x)]), p.value) << p.x << "," << p.y;
    EXPECT_EQ(distance_value(p.x, p.y), p.value);
  }
  pc::farfree(picture);
}

// Positions count hundredths of a pixel from the centre. The bounds are lopsided: 16000 is still
// inside while -16000 is already beyond.
TEST(ParticleBounds, LastPositionInsideAndFirstOutsideOnEachSide) {
  struct Case {
    Bound bound;
    int16_t v;
    bool beyond;
  };
  for (const Case& c :
       {Case{Bound::horizontal, 16000, false}, Case{Bound::horizontal, 16001, true},
        Case{Bound::horizontal, -15999, false}, Case{Bound::horizontal, -16000, true},
        Case{Bound::vertical, 10000, false}, Case{Bound::vertical, 10001, true},
        Case{Bound::vertical, -9999, false}, Case{Bound::vertical, -10000, true}})
    EXPECT_EQ(beyond_bound(c.bound, c.v), c.beyond) << int(c.bound) << " " << c.v;
  // The extreme places drawn stay in the screen window and the distance picture.
  EXPECT_EQ(particle_offset(Particle{16000, 10000, 0, 0}), 64320);
  // Division truncates towards zero, so -15999 and -9999 become -159 and -99: column 1 of row 1,
  // offset 321.
  EXPECT_EQ(particle_offset(Particle{-15999, -9999, 0, 0}), 321);
}

TEST(ParticleMotion, MovesAwayFromTheCentreByATwentyEighthTruncated) {
  SceneRun run;  // a respawn would draw from the machine's generator
  struct Case {
    int16_t x, y, moved_x, moved_y;
  };
  // A move adds v / 28: 2800 gains 100, 500 gains 17, and 27 gains nothing and stays put. 15500
  // gains 553 and passes the bound at 16000, so that case respawns.
  for (const Case& c :
       {Case{2800, -2800, 2900, -2900}, Case{0, 500, 0, 517}, Case{-500, 0, -517, 0},
        Case{27, -27, 27, -27}, Case{15500, 9600, 16053, 9942}}) {
    Particle particle{c.x, c.y, 0, 0};
    RingAngles ring;
    move_particle(particle, ring);
    if (c.moved_x > 16000) {
      EXPECT_NE(particle.x, c.moved_x) << "respawned past the horizontal bound";
      continue;
    }
    EXPECT_EQ(particle.x, c.moved_x) << c.x;
    EXPECT_EQ(particle.y, c.moved_y) << c.y;
  }
}

TEST(ParticleRespawn, BoxKeepsTheOtherCoordinateNonZeroAndRingFollowsBothAngles) {
  SceneRun run;
  int boxes = 0, rings = 0;
  for (int i = 0; i < 2000; ++i) {
    const Bound bound = i % 2 == 0 ? Bound::horizontal : Bound::vertical;
    // Angle p starts at 90 every time. Only the ring form advances it, by 2, so p tells afterwards
    // which form the generator picked.
    RingAngles ring{90, 0};
    Particle particle{0, 0, 0, 0};
    respawn(particle, bound, ring);
    if (ring.p == 92) {
      ++rings;
      // The point is taken from the angles as they were before the advance, so p counts as 90
      // here, not 92.
      EXPECT_EQ(particle.x, sin_deg(90) / 5);
      EXPECT_EQ(particle.y, cos_deg(0) / 6);
      continue;
    }
    ++boxes;
    EXPECT_EQ(ring.p, 90);
    // The box holds whole pixels from -30 to 29 in both directions, in hundredths.
    for (int16_t v : {particle.x, particle.y}) {
      EXPECT_EQ(v % 100, 0);
      EXPECT_GE(v, -3000);
      EXPECT_LE(v, 2900);
    }
    // A particle with both coordinates 0 would never leave the centre, so the coordinate that did
    // not cross the bound is kept away from 0.
    EXPECT_NE(bound == Bound::horizontal ? particle.y : particle.x, 0);
  }
  EXPECT_GT(boxes, 800);
  EXPECT_GT(rings, 800);
}

TEST(ParticleRespawn, RingPointAtTheCentreNeverMovesAgain) {
  SceneRun run;
  Particle particle{16001, 100, 0, 0};
  RingAngles ring{0, 90};
  // The box form leaves p at 0, so the particle is reset and respawned until p has moved.
  while (ring.p == 0) {  // until the generator picks the ring form
    particle = Particle{16001, 100, 0, 0};
    respawn(particle, Bound::horizontal, ring);
  }
  ASSERT_EQ(particle.x, 0);
  ASSERT_EQ(particle.y, 0);
  // The motion adds a fraction of the position, and a fraction of 0 is 0. Turning the ring changes
  // only the angles for later respawns.
  for (int frame = 0; frame < 1000; ++frame) {
    turn_ring(ring);
    move_particle(particle, ring);
  }
  EXPECT_EQ(particle.x, 0);
  EXPECT_EQ(particle.y, 0);
  EXPECT_EQ(particle_offset(particle), centre_offset);
}

TEST(ParticleRing, QuarterAngleRunsDownAndWrapsTo359) {
  RingAngles ring{0, 1};
  turn_ring(ring);
  EXPECT_EQ(ring.q, 0);
  turn_ring(ring);
  EXPECT_EQ(ring.q, 359);
}

class ParticleReveal : public ::testing::Test {
 protected:
  // Only the DAC is read: the fade darkens palette entries, so the bytes on the screen can't show
  // its progress.
  bool black_entry(int i) const { return run.dac(i) == black; }
  SceneRun run;
};

TEST_F(ParticleReveal, ShowsOnlyDistanceBytesAsTwoDotsPerParticleOnAGreyRamp) {
  run.at_frame = [&](int n) {
    if (n == 1) {
      // The ramp is (k + 62) / 2 truncated, which reaches the DAC's maximum of 63 at entry 64; 65
      // is the largest distance value, found at the corners.
      EXPECT_EQ(run.dac(1), (Rgb{31, 31, 31}));
      EXPECT_EQ(run.dac(63), (Rgb{62, 62, 62}));
      EXPECT_EQ(run.dac(64), (Rgb{63, 63, 63}));
      EXPECT_EQ(run.dac(65), (Rgb{63, 63, 63}));
    }
    if (n != 40) return;
    int lit = 0;
    // 64640 bytes are 202 rows, two more than the screen shows, as a particle at the bounds has
    // offset 64320 in row 201.
    for (uint16_t at = 0; at < 64640; ++at) {
      const uint8_t b = screen_byte(run, at);
      if (b == 0) continue;
      ++lit;
      EXPECT_EQ(b, distance_value(int16_t(at % 320), int16_t(at / 320))) << at;
    }
    EXPECT_GT(lit, 100);
    // This is a limit and not an exact count, because dots can fall on each other and those close
    // to the centre have the value 0.
    EXPECT_LE(lit, 2 * int(particle_count));
    run.press_key('x');
  };
  const uint32_t free_before = run.machine().heap.free_bytes();
  particle_reveal();
  // The key arrives at frame 40, which is itself the first of the fade's 65 frames, so 64 more
  // follow.
  EXPECT_EQ(run.frames, 40 + 64);
  EXPECT_FALSE(run.machine().bios.key_waiting()) << "the key is consumed";
  EXPECT_EQ(run.machine().heap.free_bytes(), free_before);
}

struct FadeCase {
  const char* name;
  int cue_frame;  // frame at whose retrace song_pos becomes 9; 0 = never
  int key_frame;  // frame at whose retrace a key comes; 0 = none
  int frames;
};
void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << c.name;
}

class ParticleRevealFade : public ParticleReveal, public ::testing::WithParamInterface<FadeCase> {};

// The fade blackens entry k in its k-th frame, so it lasts 65 frames from the frame that
// started it; a key restarts it there.
TEST_P(ParticleRevealFade, BlackensOneEntryPerFrameFor65FramesFromItsLastStart) {
  // Position 8 alone starts no fade, so the scene waits here for position 9 or a key.
  const FadeCase& c = GetParam();
  run.set_song_pos(8);
  int fade_start = 0, blackened_before = 0;  // blackened_before: by a fade that was restarted
  run.at_frame = [&](int n) {
    if (n == c.cue_frame) run.set_song_pos(9);
    if (n == c.key_frame) run.press_key('k');
    // Before frame n runs: what the frames up to n - 1 did.
    if (fade_start != 0 && n > fade_start) {
      // The starting frame blackens entry 1, so before frame n the last entry done is n -
      // fade_start.
      const int blackened = n - fade_start;
      EXPECT_TRUE(black_entry(blackened)) << "frame " << n;
      // The next entry must still be lit, unless a fade that was cut short had already blackened
      // it or the ramp has ended.
      if (blackened < 65 && blackened + 1 > blackened_before) {
        EXPECT_FALSE(black_entry(blackened + 1)) << "frame " << n;
      }
    }
    // This must come before fade_start is overwritten below. With the cue at 5 and the key at 30,
    // the first fade has blackened entries 1 to 25.
    if (n == c.key_frame && fade_start != 0) blackened_before = n - fade_start;
    // A key starts the fade over whether or not one is running; the cue counts only while none is.
    if (n == c.key_frame || (n == c.cue_frame && fade_start == 0)) fade_start = n;
  };
  particle_reveal();
  EXPECT_EQ(run.frames, c.frames);
  for (int i = 0; i <= 65; ++i) EXPECT_TRUE(black_entry(i)) << i;
  EXPECT_FALSE(black_entry(66)) << "the default palette beyond the ramp is left alone";
}

// The expected length is the last start plus 64: 12 + 64 = 76 for the later cue, 30 + 64 = 94 for
// the restart. A key at frame 65, the last of a fade begun at 1, still restarts it and gives 129.
INSTANTIATE_TEST_SUITE_P(, ParticleRevealFade,
                         ::testing::Values(FadeCase{"cue_at_once", 1, 0, 65},
                                           FadeCase{"cue_later", 12, 0, 76},
                                           FadeCase{"position_8_waits_for_a_key", 0, 20, 84},
                                           FadeCase{"key_restarts_the_fade", 5, 30, 94},
                                           FadeCase{"key_in_the_last_fade_frame", 1, 65, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

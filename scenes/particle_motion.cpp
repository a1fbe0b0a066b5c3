/*
 * Moves particles outward by growing their distance from the centre a little each frame, and puts
 * those that pass a bound back near it, in a random box or at a point set by two angles. All
 * particles share one RingAngles, which turn_ring steps once per frame before the particles move.
 */
#include "scenes/particle_motion.h"

#include <cstdlib>

#include "gfx/trig.h"
#include "pc/clib.h"

namespace {

constexpr int16_t centre_x = 160, centre_y = 100;

int16_t box_coordinate() {
  return int16_t((pc::rand() % 60 - 30) * 100);
}

void respawn_in_box(Particle& particle, Bound bound) {
  // The coordinate the bound does not test must be non-zero, or the particle would never move
  // towards that bound again.
  const int16_t& other = bound == Bound::horizontal ? particle.y : particle.x;
  do {
    particle.x = box_coordinate();
    particle.y = box_coordinate();
  } while (other == 0);
}

void respawn_on_ring(Particle& particle, RingAngles& ring) {
  particle.x = int16_t(sin_deg(ring.p) / 5);
  particle.y = int16_t(cos_deg(ring.q) / 6);
  // p moves on with each ring respawn but q only once a frame, so ring respawns within one frame
  // share their y.
  ring.p = int16_t(ring.p + 2);
}

}  // namespace

// The largest value is at column 0 of row 203: (160 + 103) / 4 = 65, the last entry of the
// reveal's grey ramp.
uint8_t distance_value(int16_t column, int16_t row) {
  return uint8_t((std::abs(column - centre_x) + std::abs(row - centre_y)) / 4);
}

void fill_distance_picture(pc::FarPtr picture) {
  for (int16_t y = 0; y < int16_t(distance_rows); ++y)
    for (int16_t x = 0; x < 320; ++x) picture[uint16_t(320 * y + x)] = distance_value(x, y);
}

int16_t accelerate(int16_t v) {
  return int16_t(v + v / 28);
}

bool beyond_bound(Bound bound, int16_t v) {
  const int16_t limit = bound == Bound::horizontal ? 16000 : 10000;
  // The test is lopsided on purpose of the range: -16000 (column 0) is out, 16000 (column 320) is
  // still in.
  return v <= -limit || v > limit;
}

void respawn(Particle& particle, Bound bound, RingAngles& ring) {
  if (pc::rand() % 2 != 0)
    respawn_in_box(particle, bound);
  else
    respawn_on_ring(particle, ring);
}

void move_particle(Particle& particle, RingAngles& ring) {
  particle.x = accelerate(particle.x);
  particle.y = accelerate(particle.y);
  if (beyond_bound(Bound::horizontal, particle.x)) respawn(particle, Bound::horizontal, ring);
  // This tests the y a horizontal respawn may just have written; a box y stays within 3000, so it
  // is not respawned twice.
  if (beyond_bound(Bound::vertical, particle.y)) respawn(particle, Bound::vertical, ring);
}

void turn_ring(RingAngles& ring) {
  ring.q = int16_t(ring.q - 1);
  if (ring.q < 0) ring.q = 359;
}

uint16_t particle_offset(const Particle& particle) {
  return uint16_t(320 * (particle.y / 100 + centre_y) + (particle.x / 100 + centre_x));
}

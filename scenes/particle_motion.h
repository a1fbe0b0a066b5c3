#pragma once
// The particles of the reveal: how they move out from the centre, where they come back when
// they leave the screen, and the distance picture whose bytes they uncover.
#include <cstdint>

#include "pc/far_ptr.h"

// Position in 1/100 pixel relative to (160, 100); prev and cur are screen offsets.
struct Particle {
  int16_t x, y;
  uint16_t prev, cur;
};

// The two angles whose sine and cosine place a ring respawn.
struct RingAngles {
  int16_t p = 0;  // +2 per ring respawn
  int16_t q = 0;  // -1 per frame, 359 after 0
};

enum class Bound { horizontal, vertical };

inline constexpr uint16_t particle_count = 110;
inline constexpr uint16_t distance_rows = 204;  // four rows below the screen
inline constexpr uint32_t distance_buffer_bytes = 65534;

// (|column - 160| + |row - 100|) / 4.
uint8_t distance_value(int16_t column, int16_t row);
void fill_distance_picture(pc::FarPtr picture);

// v + v / 28: a coordinate of magnitude below 28 stays where it is.
int16_t accelerate(int16_t v);
bool beyond_bound(Bound bound, int16_t v);
// Box form (half the draws): both coordinates on a 100-step grid within 30 pixels, drawn again
// while the one the bound does not test is 0. Ring form: sine of p and cosine of q.
void respawn(Particle& particle, Bound bound, RingAngles& ring);
// Moves x then y, and respawns the particle at each bound it passed.
void move_particle(Particle& particle, RingAngles& ring);
void turn_ring(RingAngles& ring);
// The screen offset of the particle's pixel, 321..64320 inside the bounds.
uint16_t particle_offset(const Particle& particle);

// The particle reveal: 110 particles stream out from the centre and uncover, two dots each,
// a picture of the distance from the centre in grey; it fades out on its cue or a key.
#include "scenes/particle_reveal.h"

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/particle_motion.h"

namespace {

constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};
constexpr int16_t fade_cue = 8;
constexpr int16_t fade_done = 66;  // one past the last entry to turn black
// The centre, whose distance byte is 0: the first frame's erase and redraw stay black.
constexpr uint16_t first_offset = 320 * 100 + 160;

Particle particles[particle_count];

void place_particles() {
  for (Particle& particle : particles) {
    particle.x = int16_t((pc::rand() % 320 - 160) * 100);
    particle.y = int16_t((pc::rand() % 200 - 100) * 100);
    particle.prev = first_offset;
    particle.cur = first_offset;
  }
}

void set_grey_ramp() {
  screen_off();
  for (uint16_t i = 1; i < 64; ++i) set_dac_entry(i, i / 2 + 31, i / 2 + 31, i / 2 + 31);
  set_dac_entry(64, 63, 63, 63);
  set_dac_entry(65, 63, 63, 63);
  screen_on();
}

// Clears the dot of two frames ago, redraws last frame's (another particle may have cleared
// it) and draws the new one, each with the distance byte at its offset.
void draw_particle(Particle& particle, pc::FarPtr picture) {
  screen[particle.prev] = 0;
  screen[particle.cur] = picture[particle.cur];
  particle.prev = particle.cur;
  particle.cur = particle_offset(particle);
  screen[particle.cur] = picture[particle.cur];
}

// A key starts the fade, or starts it again from entry 1 if it is running.
void update_fade(int16_t& fade) {
  if (pc::kbhit() != 0) {
    pc::getch();
    fade = 1;
  }
  if (song_pos_past(fade_cue) && fade == 0) fade = 1;
  if (fade != 0) {
    screen_off();
    set_dac_entry(uint16_t(fade), 0, 0, 0);
    screen_on();
    ++fade;
  }
}

}  // namespace

void particle_reveal() {
  set_mode13h();
  const pc::FarPtr picture = pc::farmalloc(distance_buffer_bytes);
  if (picture.is_null()) return;
  fill_distance_picture(picture);
  place_particles();
  set_grey_ramp();

  int16_t fade = 0;
  RingAngles ring;
  while (fade != fade_done) {
    wait_frame();
    update_fade(fade);
    turn_ring(ring);
    for (Particle& particle : particles) {
      move_particle(particle, ring);
      draw_particle(particle, picture);
    }
  }
  pc::farfree(picture);
}

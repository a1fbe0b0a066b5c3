// Stand-ins for the layers that have not landed yet, so the show links and its order can run.
// Each layer deletes its part here when its real code arrives.
#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "pc/clib.h"
#include "scenes/landscape_snow.h"
#include "scenes/particle_reveal.h"

// scenes: each stand-in takes the frames and waits for the song-position cues its scene does, so
// the show keeps its timing until the scene itself gives way to it here.
namespace {
void frames(int count) {
  for (int i = 0; i < count; ++i) wait_frame();
}
}  // namespace

void particle_reveal() {
  while (int16_t(song_pos) <= 8) wait_frame();
  frames(65);
}
void landscape_snow() {
  while (int16_t(song_pos) < 14) wait_frame();
  frames(19);
}

// Stand-ins for the layers that have not landed yet, so the show links and its order can run.
// Each layer deletes its part here when its real code arrives.
#include <cstdio>

#include "music/loader.h"
#include "pc/clib.h"
#include "sound/sb_driver.h"

// music and sound
void start_music(const char*, uint16_t) {
  std::fprintf(stderr, "tumka: the music engine is not built yet; the show ends here\n");
}
bool sound_started() {
  return false;
}
void sound_stop() {}

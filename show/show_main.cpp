/*
 * Asks for a mixing rate and the machine's speed, starts the music and then plays the scenes one
 * after another. The scenes run as blocking calls, and their frames and cues come from the running
 * sound, so the music has to be started first. The rate chosen in ask goes to start_music, while
 * the speed answer is left in the global fast_machine.
 */
#include "show/show_main.h"

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "gfx/font.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "music/loader.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/closing_warp.h"
#include "scenes/credits_zoomer.h"
#include "scenes/landscape_snow.h"
#include "scenes/particle_reveal.h"
#include "scenes/picture_warp.h"
#include "sound/sb_driver.h"

namespace show {

// main and picture_warp pass their file names as literals, so a renamed file has to be changed
// there as well as here.
const char* const data_files[7] = {"physical.mod", "naama.lbm", "tuvikko.ff2", "blasma.lbm",
                                   "pilo.lbm",     "vaalee.lbm", "daend.lbm"};

// Code page 437: C9 = ╔, CD = ═, BB = ╗, BA = ║, C8 = ╚, BC = ╝. Ten lines of 29 characters.
const char show_menu_text[] =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xBB\n"
    "\xBA  TUMKA for Tarlund party  \xBA\n"
    "\xBA        By Velk/Zub        \xBA\n"
    "\xBA "
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD \xBA\n"
    "\xBA   1 -  8000  4   - 16000  \xBA\n"
    "\xBA   2 - 10000  5   - 21000  \xBA\n"
    "\xBA   3 - 13000  ESC - Guit   \xBA\n"
    "\xBA                           \xBA\n"
    "\xBA   (Selegt sampling reit)  \xBA\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xBC\n";

const char question_text[] = "\n \xCD\xCD\xCD Is joor masiin fasd? Y/N \xCD\xCD\xCD \n";

namespace {

constexpr int esc = 0x1B;
constexpr int quit_status = 27;
constexpr int sound_failed_status = 1;
constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};
constexpr uint16_t screen_bytes = 64000;

struct RateKey {
  int key;
  uint16_t rate;
};
// No rate here may be 0, because rate_for_key returns 0 for a key that is not in the table.
constexpr RateKey rate_table[] = {
    {'1', 8000}, {'2', 10000}, {'3', 13000}, {'4', 16000}, {'5', 21000},
};

// Menu and question; false when the viewer quit with Esc.
bool ask(uint16_t& rate) {
  pc::cputs(std::string("\n") + show_menu_text);
  for (;;) {
    const int key = pc::getch();
    if (key == esc) return false;
    // An ignored key sets rate to 0 and the loop reads the next one; '4' gives 16000 and leaves
    // it.
    rate = rate_for_key(key);
    if (rate != 0) break;
  }
  pc::cputs(question_text);
  for (;;) {
    const int key = pc::getch();
    if (key == esc) return false;
    // Only capital letters are accepted; other keys, lower-case y and n included, are read and
    // dropped.
    if (key == 'Y') return fast_machine = 1, true;
    if (key == 'N') return fast_machine = 0, true;
  }
}

}  // namespace

uint16_t rate_for_key(int key) {
  for (const RateKey& r : rate_table)
    if (r.key == key) return r.rate;
  return 0;
}

void load_program() {
  music_initial_data();
}

int main() {
  uint16_t rate = 0;
  // Esc returns before any mode change, so the text screen is left as it was.
  if (!ask(rate)) return quit_status;

  set_mode13h();
  start_music("physical.mod", rate);
  if (!sound_started()) {
    // The frame signal will never come; end here instead of waiting for it forever.
    set_text_mode();
    // sound_stop is not called here: sound_start gives up before it saves and replaces the
    // interrupt vector, so there is no saved vector to put back.
    return sound_failed_status;
  }
  load_lbm("naama.lbm");
  // load_font is handed this buffer, so it has to be allocated first.
  glyph_buffer = pc::farmalloc(font_buffer_size(32));
  load_font("tuvikko.ff2", glyph_buffer);
  credits_zoomer();
  picture_warp();
  particle_reveal();
  // The display is blanked while the picture is replaced, so that a half-loaded one is not seen.
  screen_off();
  load_lbm("pilo.lbm");
  screen_on();
  wait_while_song_pos_below(10);
  landscape_snow();
  closing_warp();
  pc::far_memset(screen, 0, screen_bytes);  // both pages of the unchained mode, all planes
  wait_while_song_pos_is(final_position);
  // This masks the sound interrupt and restores its old vector; without it the card could still
  // call the handler after main has returned.
  sound_stop();
  set_text_mode();
  return 0;
}

}  // namespace show

/*
 * Prepares video memory and buffers for a warp scene and frees them afterwards. Video memory holds
 * the picture between show_warp_picture and take_warp_picture, so the two run in that order, and
 * release_warp_buffers follows only a successful take.
 */
#include "scenes/warp_setup.h"

#include "common/vga_ports.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"
#include "pc/memory_map.h"
#include "scenes/line_copier.h"

namespace {

constexpr uint16_t picture_bytes = 64000;
constexpr pc::FarPtr screen{0, pc::memory_map::video_seg};

void enable_all_planes() {
  pc::outp(vga_port::seq_index, vga_port::seq_map_mask);
  pc::outp(vga_port::seq_data, vga_port::all_planes);
}

}  // namespace

void show_warp_picture(const char* name) {
  set_unchained_mode();
  set_max_scan_line(7);
  screen_off();
  // All planes must be open before the load, so that the later read from plane 0 finds the whole
  // picture.
  enable_all_planes();
  load_lbm(name);
}

pc::FarPtr take_warp_picture() {
  const pc::FarPtr picture = pc::farmalloc(picture_bytes + 1);
  if (picture.is_null()) return picture;
  span_code = pc::farmalloc(span_code_bytes);
  if (span_code.is_null()) {
    pc::farfree(picture);
    return pc::FarPtr{};
  }
  // Reads come from plane 0, which holds the picture byte for byte.
  pc::far_memcpy(picture, screen, picture_bytes);
  // Clearing comes after the copy, since it wipes the picture from video memory.
  pc::far_memset(screen, 0, picture_bytes);
  screen_on();
  enable_all_planes();
  return picture;
}

void release_warp_buffers(pc::FarPtr picture) {
  pc::farfree(span_code);
  pc::farfree(picture);
}

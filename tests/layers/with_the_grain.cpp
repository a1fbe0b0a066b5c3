// A scene's includes as they should be: what a scene may see, it sees.
#include <cstdint>

#include "common/frame_pacing.h"
#include "gfx/vga_helpers.h"
#include "pc/clib.h"

#pragma once
// Set-up and release of the warp scenes: the picture is shown in the unchained mode with eight
// scan lines per row, copied into a buffer of its own, and the screen cleared for the pages.
#include "pc/far_ptr.h"

// The unchained mode with maximum scan line 7, the display blanked, and the picture loaded into
// video memory (the same byte in all four planes) and its colours into the DAC.
void show_warp_picture(const char* name);

// Allocates the picture copy and the code buffer (span_code), copies the picture out of video
// memory, clears the screen and unblanks it. Returns the picture copy, or null when memory ran
// out, in which case whatever was taken has been released again.
pc::FarPtr take_warp_picture();

// Releases the code buffer, then the picture copy.
void release_warp_buffers(pc::FarPtr picture);

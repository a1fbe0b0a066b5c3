#pragma once
// The show's five pictures, each painted by code of its own.
#include "tools/make_assets/picture.h"

namespace assets {

// Title picture under the credits: a slot for each word, the face beside them; leaves entries
// 240-255 to the font.
Picture paint_title();
// The picture warp's source: squares in the cyclic ramp of entries 16-79 under the show's name.
Picture paint_warp();
// The still picture between the particles and the landscape.
Picture paint_still();
// The landscape's height field (0 highest, 255 lowest); entries 56-255 colour its depth
// slices, four to a row of the terrain.
Picture paint_height_field();
// The closing picture: its words in entries 32-47, the ones that fade at the end.
Picture paint_closing();

}  // namespace assets

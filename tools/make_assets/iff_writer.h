#pragma once
// The chunky IFF picture form: FORM PBM with BMHD, a 256-entry CMAP and a ByteRun1 BODY.
#include <cstdint>
#include <vector>

#include "tools/make_assets/picture.h"

namespace assets {

// ByteRun1 (PackBits) of one row: repeat runs for 3 or more equal bytes, literals otherwise.
std::vector<uint8_t> byterun1_row(const uint8_t* row, int width);
std::vector<uint8_t> iff_picture(const Picture& picture);

}  // namespace assets

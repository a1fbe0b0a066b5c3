#pragma once
// The show's music: 19 positions at speed 6 and 125 BPM, of 64 rows or fewer, arranged to the
// scenes.
#include "tools/make_assets/mod_writer.h"

namespace assets {

Module compose_song();

}  // namespace assets

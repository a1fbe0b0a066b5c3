#pragma once
// The show's music: 19 positions at speed 6 and 125 BPM, arranged to the scenes.
#include "tools/make_assets/mod_writer.h"

namespace assets {

Module compose_song();

}  // namespace assets

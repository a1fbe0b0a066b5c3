#pragma once
// `tumka record OUT.mp4|.mkv|.webm`: the headless show recorded as a video file, with progress.
#include "host/base/options.h"

namespace host {

Subcommand add_record_command(CLI::App& app);

}  // namespace host

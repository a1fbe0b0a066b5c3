#pragma once
// `tumka mod FILE...`: loads modules with the show's loader and plays them through the show's
// mixer on an emulated machine without a sound card, to a WAV file, a row timeline or the
// speakers, after a header of what each one holds.
#include "host/base/options.h"

namespace host {

Subcommand add_mod_command(CLI::App& app);

}  // namespace host

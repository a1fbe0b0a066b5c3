#pragma once
// `tumka mod FILE`: loads a module with the show's loader and plays it through the show's mixer
// on an emulated machine without a sound card, to a WAV file, a row timeline or the speakers.
#include <CLI/CLI.hpp>

namespace host {

void add_mod_command(CLI::App& app);

}  // namespace host

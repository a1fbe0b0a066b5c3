#pragma once
// `tumka picture FILE --png OUT` and `tumka font FILE --png OUT`: a picture or font file shown
// by the show's own loaders on the emulated VGA, written as a PNG.
#include <CLI/CLI.hpp>

namespace host {

// Adds both subcommands. The one that runs ends the parse, and with it the run, with its status.
void add_picture_commands(CLI::App& app);

// The commands themselves: 0 on success, 1 when the loader refuses the file.
int show_picture_file(const std::string& file, const std::string& png);
int show_font_file(const std::string& file, const std::string& png);

}  // namespace host

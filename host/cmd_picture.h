#pragma once
// `tumka picture FILE --png OUT` and `tumka font FILE --png OUT`: a picture or font file shown
// by the show's own loaders on the emulated VGA, written as a PNG.
#include <CLI/CLI.hpp>

namespace host {

// Adds both subcommands; the one that runs leaves its exit status in `status`.
void add_picture_commands(CLI::App& app, int& status);

// The commands themselves: 0 on success, 1 when the loader refuses the file.
int show_picture_file(const std::string& file, const std::string& png);
int show_font_file(const std::string& file, const std::string& png);

}  // namespace host

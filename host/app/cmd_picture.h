#pragma once
// `tumka picture FILE --png OUT` and `tumka font FILE --png OUT`: a picture or font file shown
// by the show's own loaders on the emulated VGA, written as a PNG.
#include <string>
#include <vector>

#include "host/base/options.h"

namespace host {

std::vector<Subcommand> add_picture_commands(CLI::App& app);

// The commands themselves: 0 on success, 1 when the loader refuses the file (its reason on
// standard error); UsageError when FILE is not a regular file.
int show_picture_file(const std::string& file, const std::string& png);
int show_font_file(const std::string& file, const std::string& png);

}  // namespace host

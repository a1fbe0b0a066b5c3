#pragma once
// The show's options on the command line (--keys, --trace, --wav, ...), the same wherever the
// show runs from one: the program's own, and the page's program under node.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "host/run/show_host.h"

namespace host {

// The options as written, turned into RunOptions once the whole line has parsed.
struct ShowArgs {
  RunOptions run;
  std::string keys;
  std::vector<std::string> keys_at, shots;
};

void add_show_options(CLI::App& app, ShowArgs& args);
// Once `app` has parsed the line. Throws UsageError for keys or frame pairs that mean nothing,
// an empty path given to an option, a screenshot whose name does not end in .png, a frame
// shot twice, and two outputs that would write one file.
RunOptions run_options(const CLI::App& app, const ShowArgs& args);
// Throws OutputError when a screenshot's folder is missing or cannot be written: found out
// before the run, as the trace and the WAV file are when they cannot be made.
void check_screenshot_folders(const RunOptions& run);

}  // namespace host

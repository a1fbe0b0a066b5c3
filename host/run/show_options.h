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
// Throws UsageError for keys or frame pairs that mean nothing.
RunOptions run_options(const ShowArgs& args);

}  // namespace host

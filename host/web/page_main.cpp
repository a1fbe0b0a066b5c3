// The page's program. In the page, main is not run: the page calls the functions below, each a
// run of its own that gives the browser its turn while it waits. Under node, main runs the show
// headless from the program's own command line, for tests and benchmarks.
#include <emscripten.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/run/outcome.h"
#include "host/run/show_host.h"
#include "host/run/show_options.h"
#include "host/web/page_keys.h"
#include "host/web/page_player.h"
#include "host/web/page_view.h"
#include "show/show_main.h"

namespace {

// The show's options and the page's own, on `app`.
struct PageArgs {
  explicit PageArgs(CLI::App& app) {
    host::add_show_options(app, show);
    app.add_flag("--unpaced", unpaced, "In the page: as fast as it goes, without sound");
  }
  host::ShowArgs show;
  bool unpaced = false;
};

int usage_error(const std::string& message) {
  std::cerr << "tumka: " << message << "\n";
  return host::exit_status::usage;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"TUMKA, the page's program: under node, the show --headless"};
  PageArgs args(app);
  host::RunOptions run;
  try {
    app.parse(argc, argv);
    run = host::run_options(app, args.show);
  } catch (const CLI::ParseError& e) {  // --help too
    return app.exit(e);
  } catch (const host::UsageError& e) {
    return usage_error(e.what());
  }
  if (!run.headless || args.unpaced) return usage_error("outside a page only --headless runs");
  return host::run_show(run);
}

extern "C" {

// The show with the options of `lines` (one argument a line) on the page's view: the status it
// ends with.
EMSCRIPTEN_KEEPALIVE int tumka_page_show(const char* lines) {
  std::vector<std::string> args{"tumka"};
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) args.push_back(line);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  CLI::App app;
  PageArgs page_args(app);
  host::RunOptions run;
  try {
    app.parse(int(argv.size()), argv.data());
    run = host::run_options(app, page_args.show);
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  } catch (const host::UsageError& e) {
    return usage_error(e.what());
  }
  const host::ViewMaker page = [unpaced = page_args.unpaced](pc::Machine& machine) {
    return std::make_unique<host::PageView>(machine, unpaced);
  };
  return host::run_show(run, nullptr, page);
}

// The module file at `path` through the show's loader and mixer at `rate_hz`.
EMSCRIPTEN_KEEPALIVE int tumka_page_play_module(const char* path, int rate_hz) {
  try {
    return host::play_module_in_page(path, uint16_t(rate_hz));
  } catch (...) {
    return host::exit_status_of_current_exception();
  }
}

// A key press of the page (a KeyboardEvent's key, Shift, Alt): 1 when the show gets a key.
EMSCRIPTEN_KEEPALIVE int tumka_page_key(const char* key, int shift, int alt) {
  const auto k = host::key_for_page(key, shift != 0, alt != 0);
  if (k) host::page_requests().keys.push_back(*k);
  return k ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tumka_page_pause() {
  host::page_requests().pause = true;
}

// Saves the picture the page shows now, 4:3 as the window's F12 does, whatever runs.
EMSCRIPTEN_KEEPALIVE void tumka_page_save_picture() {
  host::page_screen().save_picture();
}

// Ends the run going on at its next frame (the show with status 0).
EMSCRIPTEN_KEEPALIVE void tumka_page_stop() {
  host::page_requests().stop = true;
}

// Draws the frame kept in `slot` for a picture of width x height: 0 when it is gone.
EMSCRIPTEN_KEEPALIVE int tumka_page_draw(int slot, double number, int width, int height) {
  return host::page_screen().draw(slot, uint64_t(number), width, height) ? 1 : 0;
}

// What an exit status means, as --help says it.
EMSCRIPTEN_KEEPALIVE const char* tumka_page_status_meaning(int status) {
  for (const auto& [s, text] : host::exit_status::meanings)
    if (s == status) return text;
  return "";
}

// The show's data files, one a line.
EMSCRIPTEN_KEEPALIVE const char* tumka_page_data_files() {
  static std::string names;
  names.clear();
  for (const char* name : show::data_files) names += std::string(name) + "\n";
  return names.c_str();
}

// The menu's key for a sampling rate in Hz, or 0 when the menu has none.
EMSCRIPTEN_KEEPALIVE int tumka_page_rate_key(int rate_hz) {
  for (int key = '1'; key <= '9'; ++key)
    if (show::rate_for_key(key) == rate_hz) return key;
  return 0;
}

}  // extern "C"

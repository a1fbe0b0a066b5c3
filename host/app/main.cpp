// tumka: the show on an emulated PC, and the tools around it.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "host/app/cmd_picture.h"
#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/files/output_file.h"
#include "host/player/cmd_mod.h"
#include "host/record/cmd_record.h"
#include "host/run/cpu_option.h"
#include "host/run/outcome.h"
#include "host/run/show_host.h"
#include "host/run/show_options.h"
#include "host/sdl/window_view.h"

namespace {

const char window_help[] =
    "In the window: Alt+Enter or F11 full screen, F12 a screenshot (tumka-NNNN.png here), "
    "Pause or Ctrl+P pause, Ctrl+Q quit. Without a display the show ends with status 8; "
    "--headless runs without one.";

// What --help and --version print is the command's whole output: lost, it is a failure.
int printed(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::cerr << "tumka: " << host::OutputError("standard output", std::strerror(errno)).what()
            << "\n";
  return host::exit_status::output_failed;
}

std::string exit_status_help() {
  std::string text = "Exit statuses:\n";
  for (const auto& [status, meaning] : host::exit_status::meanings) {
    const std::string number = std::to_string(status);
    text += "  " + std::string(5 - number.size(), ' ') + number + "  " + meaning + "\n";
  }
  return text;
}

int usage_error(const std::string& message, bool hint_help) {
  std::cerr << "tumka: " << message << "\n";
  if (hint_help) std::cerr << "Run 'tumka --help' for the options.\n";
  return host::exit_status::usage;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"TUMKA: the show on an emulated PC, and the tools around it."};
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string("tumka ") + TUMKA_VERSION);
  app.footer(std::string(window_help) + "\n\n" + exit_status_help());
  host::ShowArgs show;
  host::add_show_options(app, show);
  std::vector<host::Subcommand> commands = host::add_picture_commands(app);
  commands.push_back(host::add_mod_command(app));
  commands.push_back(host::add_record_command(app));
  host::add_cpu_options(app);

  host::RunOptions run;
  try {
    app.parse(argc, argv);
    run = host::run_options(app, show);
  } catch (const CLI::Success& e) {  // --help, --version
    const int status = app.exit(e);
    std::cout.flush();
    return printed(status);
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what(), true);
  } catch (const host::UsageError& e) {
    return usage_error(e.what(), true);
  }
  try {
    for (const host::Subcommand& c : commands)
      if (c.app->parsed()) return c.run();
    host::check_screenshot_folders(run);
    const host::ViewMaker window = [&run](pc::Machine&) {
      return std::make_unique<host::WindowView>(run.scale, run.fullscreen, host::verbose());
    };
    return host::run_show(run, nullptr, run.headless ? nullptr : window);
  } catch (...) {
    return host::exit_status_of_current_exception();
  }
}

// tumka: the show on an emulated PC, and the tools around it.
#include <CLI/CLI.hpp>
#include <iostream>

#include "host/app/cmd_picture.h"
#include "host/base/exit_status.h"
#include "host/base/keys.h"
#include "host/base/options.h"
#include "host/base/whole_option.h"
#include "host/player/cmd_mod.h"
#include "host/record/cmd_record.h"
#include "host/run/cpu_option.h"
#include "host/run/outcome.h"
#include "host/run/show_host.h"

namespace {

// The show's options as written, turned into RunOptions once the whole line has parsed.
struct ShowArgs {
  // Most options write straight into this; the strings below need parsing of their own first.
  host::RunOptions run;
  std::string keys;
  std::vector<std::string> keys_at, shots;
};

// The options keep references into `args`, so it must stay in place until the command line has
// been parsed.
void add_show_options(CLI::App& app, ShowArgs& args) {
  host::RunOptions& run = args.run;
  app.add_option("--data", run.data_dir,
                 "Folder the show reads its files from (default: assets, here or beside the "
                 "program)");
  app.add_option("--keys", args.keys,
                 "Keys typed one after another as the show asks for them "
                 "(\\e Esc, \\r Enter, \\\\ backslash)");
  app.add_option("--key-at", args.keys_at,
                 "FRAME:KEY typed at the start of display frame FRAME; KEY is one character, "
                 "esc, space or enter (repeatable)");
  app.add_flag("--headless", run.headless, "No window and no audio device; as fast as it goes");
  app.add_option("--trace", run.trace_path,
                 "Write a tab-separated line per frame (frame, ms, mode, start, maxscan, "
                 "song_pos, hash)");
  app.add_option("--screenshot", args.shots,
                 "FRAME:FILE.png: write that frame as a picture (repeatable)");
  app.add_option("--frames-dir", run.frames_dir, "Write every frame as a picture into DIR");
  app.add_option("--wav", run.wav_path, "Write what the sound card played as a WAV file");
  host::add_whole_option(app, "--max-frames", run.max_frames, 1, host::max_frame,
                         "Stop after N frames");
  host::add_whole_option(app, "--scale", run.scale, 1, 8,
                         "Window size in multiples of 320x240, default 2");
  app.add_flag("--fullscreen", run.fullscreen, "Full-screen window");
}

const char window_help[] =
    "In the window: Alt+Enter or F11 full screen, F12 a screenshot (tumka-NNNN.png here), "
    "Pause or Ctrl+P pause, Ctrl+Q quit. Without a display the show ends with status 8; "
    "--headless runs without one.";

// Works on a copy of the parsed options and throws UsageError on a malformed key or frame
// argument, which is why main calls it inside the same try as the parse.
host::RunOptions run_options(ShowArgs& args) {
  host::RunOptions run = args.run;
  run.scripted_keys = host::parse_key_script(args.keys);
  for (const std::string& arg : args.keys_at) run.keys_at.push_back(host::parse_key_at(arg));
  for (const std::string& arg : args.shots) {
    const host::FramePair shot = host::parse_frame_pair(arg, "--screenshot", "FRAME:FILE.png");
    // Keyed by frame, so a second --screenshot for the same frame replaces the first; --key-at
    // entries are all kept, in the order given.
    run.screenshots[shot.frame] = shot.value;
  }
  return run;
}

std::string exit_status_help() {
  std::string text = "Exit statuses:\n";
  for (const auto& [status, meaning] : host::exit_status::meanings) {
    // Right-aligns the numbers in five columns: 27 gets three spaces before it, 130 gets two. A
    // status must not exceed five characters, as the unsigned subtraction would wrap.
    const std::string number = std::to_string(status);
    text += "  " + std::string(5 - number.size(), ' ') + number + "  " + meaning + "\n";
  }
  return text;
}

// Returns the status instead of exiting, so main can hand it straight back.
int usage_error(const std::string& message, bool hint_help) {
  std::cerr << "tumka: " << message << "\n";
  if (hint_help) std::cerr << "Run 'tumka --help' for the options.\n";
  return host::exit_status::usage;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"TUMKA: the show on an emulated PC, and the tools around it."};
  // At most one subcommand; with none, the show itself runs.
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string("tumka ") + TUMKA_VERSION);
  app.footer(std::string(window_help) + "\n\n" + exit_status_help());
  // Declared before the parse and in the same scope as `app`, since the options registered next
  // write into it.
  ShowArgs show;
  add_show_options(app, show);
  // Each entry pairs a subcommand with the function that runs it. Registering only collects them;
  // nothing runs until the parse has marked one as used.
  std::vector<host::Subcommand> commands = host::add_picture_commands(app);
  commands.push_back(host::add_mod_command(app));
  commands.push_back(host::add_record_command(app));
  host::add_cpu_options(app);

  host::RunOptions run;
  // This first try covers only the command line, so whatever it catches is answered as help,
  // version or a usage error. The CLI::Success handler has to come before the CLI::ParseError one,
  // its base class, or --help and --version would be reported as bad options.
  try {
    app.parse(argc, argv);
    run = run_options(show);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what(), true);
  } catch (const host::UsageError& e) {
    return usage_error(e.what(), true);
  }
  // From here on a failure belongs to the run, and its type decides the exit status.
  try {
    for (const host::Subcommand& c : commands)
      if (c.app->parsed()) return c.run();
    return host::run_show(run);
  } catch (...) {
    // Has to be called inside the handler, because the exception is current only until the handler
    // ends.
    return host::exit_status_of_current_exception();
  }
}

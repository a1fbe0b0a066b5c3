// tumka: the show on an emulated PC, and the tools around it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

#include "host/app/cmd_picture.h"
#include "host/base/exit_status.h"
#include "host/base/keys.h"
#include "host/base/options.h"
#include "host/files/output_file.h"
#include "host/player/cmd_mod.h"
#include "host/record/cmd_record.h"
#include "host/run/cpu_option.h"
#include "host/run/outcome.h"
#include "host/run/show_host.h"

namespace {

// The show's options as written, turned into RunOptions once the whole line has parsed.
struct ShowArgs {
  host::RunOptions run;
  std::string keys;
  std::vector<std::string> keys_at, shots;
};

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

// A path option given as "" would be taken for one not given.
void refuse_empty_paths(const CLI::App& app, const host::RunOptions& run) {
  const std::pair<const char*, const std::string*> paths[] = {{"--data", &run.data_dir},
                                                              {"--trace", &run.trace_path},
                                                              {"--wav", &run.wav_path},
                                                              {"--frames-dir", &run.frames_dir}};
  for (const auto& [option, path] : paths)
    if (app.count(option) > 0 && path->empty())
      throw host::UsageError(std::string(option) + ": an empty path");
}

// A device or a pipe is written in place, whatever its name (host/files/output_file).
bool written_in_place(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

bool ends_in_png(const std::string& path) {
  std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// Two outputs that would write one file: only the last would be left.
void refuse_clashing_outputs(const host::RunOptions& run) {
  std::map<std::filesystem::path, std::string> written;  // the file -> the option that writes it
  const auto claim = [&written](const std::string& path, const std::string& option) {
    if (path.empty() || written_in_place(path)) return;  // /dev/null may take them all
    const auto file = std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    const auto [it, free] = written.emplace(file, option);
    if (!free)
      throw host::UsageError(option + " and " + it->second + " both write " + path +
                             ": one would be lost");
  };
  claim(run.trace_path, "--trace");
  claim(run.wav_path, "--wav");
  for (const auto& [frame, path] : run.screenshots)
    claim(path, "--screenshot " + std::to_string(frame) + ":" + path);
}

// A screenshot that cannot be written is found out before the run, as the trace and the WAV
// file are when they cannot be made.
void check_screenshot_folders(const host::RunOptions& run) {
  for (const auto& [frame, path] : run.screenshots) {
    if (written_in_place(path)) continue;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string dir = folder.empty() ? "." : folder.string();
    if (!std::filesystem::is_directory(dir)) throw host::OutputError(path, "no folder " + dir);
    if (access(dir.c_str(), W_OK | X_OK) != 0) throw host::OutputError(path, std::strerror(errno));
  }
}

host::RunOptions run_options(const CLI::App& app, ShowArgs& args) {
  host::RunOptions run = args.run;
  refuse_empty_paths(app, run);
  run.scripted_keys = host::parse_key_script(args.keys);
  for (const std::string& arg : args.keys_at) run.keys_at.push_back(host::parse_key_at(arg));
  for (const std::string& arg : args.shots) {
    const host::FramePair shot = host::parse_frame_pair(arg, "--screenshot", "FRAME:FILE.png");
    if (!ends_in_png(shot.value) && !written_in_place(shot.value))
      throw host::UsageError("--screenshot " + arg +
                             ": the picture is PNG, its name must end in .png");
    const auto [it, free] = run.screenshots.emplace(shot.frame, shot.value);
    if (!free)
      throw host::UsageError("--screenshot: frame " + std::to_string(shot.frame) +
                             " is given twice (" + it->second + ", " + shot.value + ")");
  }
  refuse_clashing_outputs(run);
  return run;
}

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
  ShowArgs show;
  add_show_options(app, show);
  std::vector<host::Subcommand> commands = host::add_picture_commands(app);
  commands.push_back(host::add_mod_command(app));
  commands.push_back(host::add_record_command(app));
  host::add_cpu_options(app);

  host::RunOptions run;
  try {
    app.parse(argc, argv);
    run = run_options(app, show);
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
    check_screenshot_folders(run);
    return host::run_show(run);
  } catch (...) {
    return host::exit_status_of_current_exception();
  }
}

// tumka: the show on an emulated PC, and the tools around it.
#include <CLI/CLI.hpp>
#include <iostream>

#include "host/cmd_mod.h"
#include "host/cmd_picture.h"
#include "host/cmd_record.h"
#include "host/exit_status.h"
#include "host/keys.h"
#include "host/show_host.h"

namespace {

// Splits at the first colon, so the file name may contain more of them: "100:a:b.png" gives frame
// 100 and "a:b.png". Either side being empty is refused.
std::pair<uint64_t, std::string> parse_screenshot(const std::string& arg) {
  const size_t colon = arg.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size())
    throw std::invalid_argument("--screenshot wants FRAME:FILE.png, got '" + arg + "'");
  return {std::stoull(arg.substr(0, colon)), arg.substr(colon + 1)};
}

// CLI11 keeps references to these variables and fills them during parsing, so they must outlive
// the parse. Keys and screenshots are collected as raw text here and interpreted by main
// afterwards.
void add_show_options(CLI::App& app, host::RunOptions& run, std::string& keys,
                      std::vector<std::string>& keys_at, std::vector<std::string>& shots) {
  app.add_option("--data", run.data_dir, "Directory the show reads its files from")
      ->capture_default_str();
  app.add_option("--keys", keys,
                 "Keys typed one after another as the show asks for them "
                 "(\\e Esc, \\r Enter, \\\\ backslash)");
  app.add_option("--key-at", keys_at,
                 "FRAME:KEY typed at the start of display frame FRAME; KEY is one character, "
                 "esc, space or enter (repeatable)");
  app.add_flag("--headless", run.headless, "No window and no audio device; as fast as it goes");
  app.add_option("--trace", run.trace_path,
                 "Write a tab-separated line per frame (frame, ms, mode, start, maxscan, "
                 "song_pos, hash)");
  app.add_option("--screenshot", shots,
                 "FRAME:FILE.png: write that frame as a picture (repeatable)");
  app.add_option("--frames-dir", run.frames_dir, "Write every frame as a picture into DIR");
  app.add_option("--wav", run.wav_path, "Write what the sound card played as a WAV file");
  app.add_option("--max-frames", run.max_frames, "Stop after N frames (exit status 0)");
  // A value outside 1 to 8 is refused while parsing, so the largest window asked for is 2560 x
  // 1920.
  app.add_option("--scale", run.scale, "Window size in multiples of 320x240")
      ->check(CLI::Range(1, 8))
      ->capture_default_str();
  app.add_flag("--fullscreen", run.fullscreen, "Full-screen window");
  app.footer(
      "In the window: Alt+Enter or F11 full screen, F12 a screenshot (tumka-NNNN.png here), "
      "Pause or Ctrl+P pause, Ctrl+Q quit. Without a display the show ends with status 8; "
      "--headless runs without one.");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"TUMKA: the show on an emulated PC, and the tools around it."};
  host::RunOptions run;
  std::string keys;
  std::vector<std::string> keys_at, shots;
  add_show_options(app, run, keys, keys_at, shots);
  host::add_picture_commands(app);
  host::add_mod_command(app);
  host::add_record_command(app);

  // On a parse error or a request for help this macro returns from main with CLI11's exit code, so
  // the code below sees only completely parsed options.
  CLI11_PARSE(app, argc, argv);

  // The raw texts are converted inside the try so that a malformed key or screenshot argument ends
  // in a one-line message and the usage status. Standard exceptions that escape run_show are
  // reported in the same way.
  try {
    run.scripted_keys = host::parse_key_script(keys);
    run.keys_at = host::parse_keys_at(keys_at);
    for (const std::string& arg : shots) run.screenshots.insert(parse_screenshot(arg));
    return host::run_show(run);
  } catch (const std::exception& e) {
    std::cerr << "tumka: " << e.what() << "\n";
    return host::exit_status::usage;
  }
}

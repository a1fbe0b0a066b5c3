/*
 * Implements the record subcommand, from its options to its exit status. Parsing fills a
 * RecordArgs, which is turned into settings for the recorder and options for the headless run;
 * both are checked in full before anything is opened. The show then runs with the recorder
 * attached, and the file is completed only if the show's status allows it. Bad arguments leave as
 * UsageError, while failures during the recording become an exit status and a message on standard
 * error.
 */
#include "host/record/cmd_record.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/base/exit_status.h"
#include "host/base/keys.h"
#include "host/base/time_text.h"
#include "host/base/whole_option.h"
#include "host/record/recorder.h"
#include "host/run/data_folder.h"
#include "host/run/outcome.h"
#include "host/run/show_host.h"
#include "host/terminal/progress.h"
#include "host/terminal/stop_signals.h"

namespace host {

namespace {

// The options as parsed. The initial values here are the ones that hold when an option is absent,
// so the defaults named in the help texts must agree with them.
struct RecordArgs {
  std::string out;
  std::string keys;
  // Tells an empty --keys from none at all, which the text alone could not.
  bool keys_given = false;
  std::vector<std::string> keys_at;
  std::string data_dir;  // empty: the default data folder
  std::string size = "960x720";
  int quality = 50;
  // The option takes numbers from 1, so 0 means it was not given.
  uint64_t max_frames = 0;
};

// Only the width needs bounds: at 4:3 they hold the height to 240 to 2880.
constexpr int min_width = 320, max_width = 3840;

struct Size {
  int width, height;
};

// WxH, 4:3, both even, within the bounds. Throws UsageError.
Size parse_size(const std::string& text) {
  const size_t x = text.find('x');
  const auto digits = [](const std::string& s) {
    // Five digits at most keep std::stoi, and the products in the ratio check, within an int.
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  // The split is at the first x, so a second one, as in 640x480x2, lands in the height and fails
  // the digit test.
  if (x == std::string::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1)))
    throw UsageError("--size wants WIDTHxHEIGHT, got '" + text + "'");
  const Size s{std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
  // Compared by products, so that no division rounds: 960 * 3 and 720 * 4 are both 2880.
  if (s.width * 3 != s.height * 4)
    throw UsageError("--size " + text + " is not 4:3 (such as 640x480, 960x720 or 1440x1080)");
  // The ratio alone lets odd heights through: 324x243 is exactly 4:3. The 4:2:0 pictures of the
  // encoder halve both sides for chroma.
  if (s.width % 2 || s.height % 2)
    throw UsageError("--size " + text + ": width and height must be even");
  if (s.width < min_width || s.width > max_width)
    throw UsageError("--size " + text + " is outside 320x240 to 3840x2880");
  return s;
}

// The recording's settings once the file can be made. Throws UsageError.
RecordSettings checked_settings(const RecordArgs& a) {
  const auto container = container_for(a.out);
  if (!container)
    throw UsageError("cannot record to " + a.out + ": the name must end in .mp4, .mkv or .webm");
  const std::filesystem::path out(a.out);
  if (std::filesystem::is_directory(out))
    throw UsageError("cannot record to " + a.out + ": it is a folder");
  // A bare file name has no parent path and goes to the current folder.
  const std::filesystem::path folder = out.parent_path().empty() ? "." : out.parent_path();
  if (!std::filesystem::is_directory(folder))
    throw UsageError("cannot write in " + folder.string() + ": no such folder");
  // Making a file in a folder takes the right to search it as well as to write to it.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    throw UsageError("cannot write in " + folder.string() + ": " + std::strerror(errno));
  const Size size = parse_size(a.size);
  RecordSettings settings;
  settings.path = a.out;
  settings.video.container = *container;
  settings.video.width = size.width;
  settings.video.height = size.height;
  settings.video.quality = a.quality;
  settings.max_frames = a.max_frames;
  return settings;
}

// The headless run with the command's keys and data. Throws UsageError.
RunOptions run_options(const RecordArgs& a) {
  RunOptions run;
  // The default keys answer the menu at once; keys of one's own at given frames replace them, so
  // that the menu can be filmed.
  const std::string default_keys = a.keys_at.empty() ? "5Y" : "";
  // Keys given with --keys are used whether or not --key-at is there too; only the default gives
  // way to it.
  run.scripted_keys = parse_key_script(a.keys_given ? a.keys : default_keys);
  for (const std::string& arg : a.keys_at) run.keys_at.push_back(parse_key_at(arg));
  const std::filesystem::path data =
      a.data_dir.empty() ? default_data_folder() : std::filesystem::path(a.data_dir);
  // Checked here too, so that a missing file stops the command before its output is opened.
  if (const auto missing = missing_data_file(data)) throw UsageError(*missing + " (see --data)");
  run.data_dir = data.string();
  run.headless = true;
  run.max_frames = a.max_frames;
  return run;
}

// Decimal megabytes: 2500000 bytes are 2.5 MB.
std::string megabytes(uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  return text;
}

void print_summary(const std::string& out, const RecordSettings& settings,
                   const RecordingSummary& done, double wall) {
  char speed[32];
  // Seconds of video per second of work: 120 s recorded in 30 s is 4.0x. A wall time of 0 prints
  // 0.0x instead of dividing by it.
  std::snprintf(speed, sizeof speed, "%.1fx", wall > 0 ? done.seconds / wall : 0);
  std::cerr << "tumka: wrote " << out << ": " << minutes_and_seconds(done.seconds) << " of video ("
            << done.frames << " frames at " << settings.video.width << "x" << settings.video.height
            << "), " << megabytes(done.bytes) << ", in " << minutes_and_seconds(wall) << " ("
            << speed << " real time)\n";
}

// Why nothing was written, after a show that ended with `status`; a file that could not be
// written has been named already, with the reason.
void print_not_written(const std::string& out, int status) {
  if (status == exit_status::output_failed) return;
  if (status == exit_status::interrupted || status == exit_status::terminated)
    std::cerr << "tumka: stopped; " << out << " not written\n";
  else
    std::cerr << "tumka: the show ended with status " << status << "; " << out << " not written\n";
}

// Runs the whole command and returns its exit status. The two checks stand outside the try block,
// so their UsageError goes to the caller and no "not written" message is printed for it.
int record(const RecordArgs& a) {
  const RecordSettings settings = checked_settings(a);
  const RunOptions run = run_options(a);
  // Held through the whole command: a stop while the file is completed still leaves nothing.
  const StopSignals signals;
  // Declared outside the try block, so that the handler can still clear it, and before the
  // recorder it is passed to, so that it outlives it.
  Progress progress("recording " + std::filesystem::path(a.out).filename().string());
  try {
    Recorder recorder(settings, progress);
    const int status = run_show(run, &recorder);
    // Cleared before any message, which would otherwise continue the progress line.
    progress.clear();
    // A show that went on without a data file it could not read is still the show as it ran.
    if (status != exit_status::ok && status != exit_status::data_file_refused) {
      print_not_written(a.out, status);
      // Returning without finish() is what keeps an unfinished show from becoming the output file.
      return status;
    }
    // The summary's byte and frame counts come from finish(), and a failure in it goes to the
    // handler below, so success is never reported for a file that could not be completed.
    const RecordingSummary done = recorder.finish();
    print_summary(a.out, settings, done, progress.elapsed_seconds());
    if (status == exit_status::data_file_refused)
      std::cerr << "tumka: the show went on without the file named above (status 6); " << a.out
                << " keeps the show as it ran\n";
    return status;
  } catch (...) {
    // The recorder has been destroyed by the time this runs, since it lives inside the try block.
    progress.clear();
    const int status = exit_status_of_current_exception();
    print_not_written(a.out, status);
    return status;
  }
}

}  // namespace

Subcommand add_record_command(CLI::App& app) {
  // Parsing writes into this object after the function has returned. The closures share its
  // ownership, and the one handed back with the subcommand keeps it until the command runs.
  const auto args = std::make_shared<RecordArgs>();
  CLI::App* cmd = app.add_subcommand(
      "record",
      "Record the show, headless, as a video file: .mp4 (H.264 and AAC), .mkv (the same in "
      "Matroska) or .webm (VP9 and Opus)");
  cmd->add_option("OUT", args->out, "The video file to write")->required();
  // A callback in place of a plain binding, because it must record that the option was given as
  // well as its text.
  cmd->add_option_function<std::string>(
         "--keys",
         [args](const std::string& keys) {
           args->keys = keys;
           args->keys_given = true;
         },
         "Keys typed one after another as the show asks for them, default 5Y unless --key-at "
         "is given (\\e Esc, \\r Enter, \\\\ backslash)")
      ->type_name("TEXT");
  cmd->add_option("--key-at", args->keys_at,
                  "FRAME:KEY typed at the start of display frame FRAME; KEY is one character, "
                  "esc, space or enter (repeatable)");
  cmd->add_option("--data", args->data_dir,
                  "Folder the show reads its files from (default: assets, here or beside the "
                  "program)");
  cmd->add_option("--size", args->size, "Picture size WxH, 4:3 and even, default 960x720");
  add_whole_option(*cmd, "--quality", args->quality, 0, 100,
                   "0 smallest file, 100 best picture, default 50");
  add_whole_option(*cmd, "--max-frames", args->max_frames, 1, max_frame, "Stop after N frames");
  cmd->footer(
      "Progress goes to standard error. The file appears only when complete: Ctrl-C (status "
      "130), a failed write (7) or a show that ends otherwise leaves nothing under its name. A "
      "bad name, folder or size is refused with status 2 before the show runs.");
  return {cmd, [args] { return record(*args); }};
}

}  // namespace host

/*
 * Records the show to a video file without a display, reports the outcome on standard error and
 * turns each way of ending into an exit status. record has unusable check the arguments and fill
 * RecordSettings, then parses the keys, and only after that sets up the StopSignals, Progress and
 * Recorder for run_show. The success message needs both an ok status from run_show and a return
 * from recorder.finish. Once Progress exists it is cleared before a message is printed, so the two
 * do not mix.
 */
#include "host/cmd_record.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/keys.h"
#include "host/progress.h"
#include "host/recorder.h"
#include "host/show_host.h"
#include "host/stop_signals.h"

namespace host {

namespace {

// The command line as typed, with the defaults the help shows. Size and keys stay text here until
// record has them checked and parsed.
struct RecordArgs {
  std::string out;
  std::string keys = "5Y";
  std::vector<std::string> keys_at;
  std::string data_dir = "assets";
  std::string size = "960x720";
  int quality = 50;
  uint64_t max_frames = 0;
};

// Bounds for the width alone are enough: at 4:3 they hold the height to 240 and 2880.
constexpr int min_width = 320, max_width = 3840;

struct Size {
  int width, height;
};

// WxH, 4:3, both even, within the bounds; the reason otherwise.
std::optional<Size> parse_size(const std::string& text, std::string& why) {
  const size_t x = text.find('x');
  const auto digits = [](const std::string& s) {
    // At most five digits keep std::stoi and the products below within int: 99999 * 4 is 399996. A
    // sign, a space or a second x is refused here too.
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (x == std::string::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1))) {
    why = "--size wants WIDTHxHEIGHT, got '" + text + "'";
    return std::nullopt;
  }
  const Size s{std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
  // Multiplying across keeps the ratio test exact, where a division would round: 960 * 3 and 720 *
  // 4 are both 2880. 644x483 passes this test but fails the next for its odd height, and 0x0
  // passes both and is stopped by the smallest width.
  if (s.width * 3 != s.height * 4)
    why = "--size " + text + " is not 4:3 (such as 640x480, 960x720 or 1440x1080)";
  else if (s.width % 2 || s.height % 2)
    why = "--size " + text + ": width and height must be even";
  else if (s.width < min_width || s.width > max_width)
    why = "--size " + text + " is outside 320x240 to 3840x2880";
  else
    return s;
  return std::nullopt;
}

// Why the recording cannot be made, checked before anything runs; nothing when it can.
std::optional<std::string> unusable(const RecordArgs& a, RecordSettings& settings) {
  const auto container = container_for(a.out);
  if (!container) return "cannot record to " + a.out + ": the name must end in .mp4, .mkv or .webm";
  const std::filesystem::path out(a.out);
  if (std::filesystem::is_directory(out)) return "cannot record to " + a.out + ": it is a folder";
  // A bare file name has an empty parent path, which is not a directory to the test below, so it
  // becomes the current folder.
  const std::filesystem::path folder = out.parent_path().empty() ? "." : out.parent_path();
  if (!std::filesystem::is_directory(folder))
    return "cannot write in " + folder.string() + ": no such folder";
  // Making a file in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write in " + folder.string() + ": " + std::strerror(errno);
  std::string why;
  const auto size = parse_size(a.size, why);
  if (!size) return why;
  if (a.quality < 0 || a.quality > 100)
    return "--quality wants 0 to 100, got " + std::to_string(a.quality);
  // settings is touched only after the last check, so a refusal leaves it as it was.
  settings.path = a.out;
  settings.video.container = *container;
  settings.video.width = size->width;
  settings.video.height = size->height;
  settings.video.quality = a.quality;
  settings.max_frames = a.max_frames;
  return std::nullopt;
}

// Counts a megabyte as a million bytes: 12345678 gives "12.3 MB".
std::string megabytes(uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  return text;
}

int record(const RecordArgs& a) {
  RecordSettings settings;
  RunOptions run;
  if (const auto why = unusable(a, settings)) {
    std::cerr << "tumka: " << *why << "\n";
    return exit_status::usage;
  }
  try {
    run.scripted_keys = parse_key_script(a.keys);
    run.keys_at = parse_keys_at(a.keys_at);
  } catch (const std::invalid_argument& e) {
    std::cerr << "tumka: " << e.what() << "\n";
    return exit_status::usage;
  }
  run.data_dir = a.data_dir;
  run.headless = true;
  run.max_frames = a.max_frames;

  const StopSignals signals;
  Progress progress("recording " + a.out, stderr);
  try {
    // Made inside the try block, so it is already destroyed when a handler below prints. It is
    // given progress, which is declared outside and outlives it.
    Recorder recorder(settings, progress);
    const int status = run_show(run, &recorder);
    if (status != exit_status::ok) {
      // A file that could not be written has been named already, with the reason.
      progress.clear();
      if (status != exit_status::output_failed)
        std::cerr << "tumka: the show ended with status " << status << "; " << a.out
                  << " not written\n";
      // Returning here skips recorder.finish, so a show that ended otherwise is not reported as a
      // finished recording.
      return status;
    }
    const RecordingSummary done = recorder.finish();
    progress.clear();
    const double wall = progress.elapsed_seconds();
    char speed[32];
    // 90 seconds of video made in 30 give "3.0x"; an elapsed time of 0 gives "0.0x" instead of a
    // division by zero.
    std::snprintf(speed, sizeof speed, "%.1fx", wall > 0 ? done.seconds / wall : 0);
    std::cerr << "tumka: wrote " << a.out << ": " << minutes_and_seconds(done.seconds)
              << " of video (" << done.frames << " frames at " << settings.video.width << "x"
              << settings.video.height << "), " << megabytes(done.bytes) << ", in "
              << minutes_and_seconds(wall) << " (" << speed << " real time)\n";
    return exit_status::ok;
  } catch (const RecordingStopped& stop) {
    progress.clear();
    std::cerr << "tumka: stopped; " << a.out << " not written\n";
    // SIGTERM has a status of its own; another signal counts as an interrupt, the 130 that the
    // help names for Ctrl-C.
    return stop.signal == SIGTERM ? exit_status::terminated : exit_status::interrupted;
  } catch (const OutputError& e) {
    progress.clear();
    std::cerr << "tumka: " << e.what() << "\n";
    return exit_status::output_failed;
  } catch (const std::exception& e) {
    progress.clear();
    std::cerr << "tumka: cannot record " << a.out << ": " << e.what() << "\n";
    return exit_status::output_failed;
  }
}

}  // namespace

void add_record_command(CLI::App& app) {
  // The options write into this object and the callback reads it after this function has returned;
  // the callback's copy of the pointer keeps it alive.
  const auto args = std::make_shared<RecordArgs>();
  CLI::App* cmd = app.add_subcommand(
      "record",
      "Record the show, headless, as a video file: .mp4 (H.264 and AAC), .mkv (the same in "
      "Matroska) or .webm (VP9 and Opus)");
  cmd->add_option("OUT", args->out, "The video file to write")->required();
  cmd->add_option("--keys", args->keys, "Keys typed as the show asks for them")
      ->capture_default_str();
  cmd->add_option("--key-at", args->keys_at, "FRAME:KEY typed at display frame FRAME (repeatable)");
  cmd->add_option("--data", args->data_dir, "Directory the show reads its files from")
      ->capture_default_str();
  cmd->add_option("--size", args->size, "Picture size, 4:3 and even (640x480, 1440x1080, ...)")
      ->capture_default_str();
  cmd->add_option("--quality", args->quality, "0 (smallest file) to 100 (best picture)")
      ->capture_default_str();
  cmd->add_option("--max-frames", args->max_frames, "Stop after N frames");
  cmd->footer(
      "Progress goes to standard error. The file appears only when complete: Ctrl-C (status "
      "130), a failed write (7) or a show that ends otherwise leaves nothing under its name. A "
      "bad name, folder or size is refused with status 2 before the show runs.");
  cmd->callback([args] {
    // Ends the parse, and with it the run, with this status.
    throw CLI::RuntimeError(record(*args));
  });
}

}  // namespace host

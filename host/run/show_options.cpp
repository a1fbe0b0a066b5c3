/*
 * Binds the show's command-line options to a ShowArgs and turns what was typed into checked
 * RunOptions. Plain options land in args.run during the parse, while keys, key frames and
 * screenshots wait as text until run_options reads them. The order is add_show_options, the parse,
 * run_options, then check_screenshot_folders on the result. What a path names on disk decides some
 * checks: devices and pipes skip the name, clash and folder rules.
 */
#include "host/run/show_options.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/base/keys.h"
#include "host/base/options.h"
#include "host/base/whole_option.h"
#include "host/files/output_file.h"

namespace host {

namespace {

// A path option given as "" would be taken for one not given.
void refuse_empty_paths(const CLI::App& app, const RunOptions& run) {
  // --screenshot is not listed because it holds FRAME:FILE pairs, whose names run_options checks.
  const std::pair<const char*, const std::string*> paths[] = {{"--data", &run.data_dir},
                                                              {"--trace", &run.trace_path},
                                                              {"--wav", &run.wav_path},
                                                              {"--frames-dir", &run.frames_dir}};
  for (const auto& [option, path] : paths)
    if (app.count(option) > 0 && path->empty())
      throw UsageError(std::string(option) + ": an empty path");
}

// A device or a pipe is written in place, whatever its name (host/files/output_file).
bool written_in_place(const std::string& path) {
  // The error_code form does not throw, so a path that does not exist yet gives false and counts
  // as a file to be made. Symbolic links are followed: a link to /dev/null counts as the device.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

bool ends_in_png(const std::string& path) {
  std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  // The cast matters: tolower is undefined for a negative char, which a byte of a non-ASCII name
  // can be.
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// Two outputs that would write one file: only the last would be left.
void refuse_clashing_outputs(const RunOptions& run) {
  std::map<std::filesystem::path, std::string> written;  // the file -> the option that writes it
  const auto claim = [&written](const std::string& path, const std::string& option) {
    if (path.empty() || written_in_place(path)) return;  // /dev/null may take them all
    // Made absolute first, as a relative path with no existing part would stay relative. The file
    // itself need not exist: from /home/w, a.png and ./a.png both become /home/w/a.png.
    const auto file = std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    // A refused emplace leaves the first entry alone, so it->second still names the earlier
    // option.
    const auto [it, free] = written.emplace(file, option);
    if (!free)
      throw UsageError(option + " and " + it->second + " both write " + path +
                       ": one would be lost");
  };
  claim(run.trace_path, "--trace");
  claim(run.wav_path, "--wav");
  for (const auto& [frame, path] : run.screenshots)
    claim(path, "--screenshot " + std::to_string(frame) + ":" + path);
}

}  // namespace

// CLI11 keeps references to the fields of args, so args must stay alive and in place until app has
// parsed.
void add_show_options(CLI::App& app, ShowArgs& args) {
  RunOptions& run = args.run;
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
  add_whole_option(app, "--max-frames", run.max_frames, 1, max_frame, "Stop after N frames");
  add_whole_option(app, "--scale", run.scale, 1, 8,
                   "Window size in multiples of 320x240, default 2");
  app.add_flag("--fullscreen", run.fullscreen, "Full-screen window");
}

RunOptions run_options(const CLI::App& app, const ShowArgs& args) {
  RunOptions run = args.run;
  refuse_empty_paths(app, run);
  run.scripted_keys = parse_key_script(args.keys);
  for (const std::string& arg : args.keys_at) run.keys_at.push_back(parse_key_at(arg));
  for (const std::string& arg : args.shots) {
    const FramePair shot = parse_frame_pair(arg, "--screenshot", "FRAME:FILE.png");
    // The ending may be in any case, so 5:a.PNG passes, and 5:/dev/null passes as a device.
    if (!ends_in_png(shot.value) && !written_in_place(shot.value))
      throw UsageError("--screenshot " + arg + ": the picture is PNG, its name must end in .png");
    // One picture per frame: 10:a.png with 10:b.png is refused, and so is 10:a.png given twice.
    const auto [it, free] = run.screenshots.emplace(shot.frame, shot.value);
    if (!free)
      throw UsageError("--screenshot: frame " + std::to_string(shot.frame) + " is given twice (" +
                       it->second + ", " + shot.value + ")");
  }
  // Comes after the loop, since it compares the screenshots gathered there too.
  refuse_clashing_outputs(run);
  return run;
}

void check_screenshot_folders(const RunOptions& run) {
  for (const auto& [frame, path] : run.screenshots) {
    if (written_in_place(path)) continue;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare a.png has no parent path and goes to the current folder; out/a.png gives out.
    const std::string dir = folder.empty() ? "." : folder.string();
    if (!std::filesystem::is_directory(dir)) throw OutputError(path, "no folder " + dir);
    // Making a file in a folder takes both write and search permission on it.
    if (access(dir.c_str(), W_OK | X_OK) != 0) throw OutputError(path, std::strerror(errno));
  }
}

}  // namespace host

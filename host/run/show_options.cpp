#include "host/run/show_options.h"

#include "host/base/keys.h"
#include "host/base/options.h"

namespace host {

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

RunOptions run_options(const ShowArgs& args) {
  RunOptions run = args.run;
  run.scripted_keys = parse_key_script(args.keys);
  for (const std::string& arg : args.keys_at) run.keys_at.push_back(parse_key_at(arg));
  for (const std::string& arg : args.shots) {
    const FramePair shot = parse_frame_pair(arg, "--screenshot", "FRAME:FILE.png");
    run.screenshots[shot.frame] = shot.value;
  }
  return run;
}

}  // namespace host

/*
 * Registers the mod subcommand and plays its files in turn. The options fill one shared
 * ModOptions, which the returned action hands to play_modules; that checks their combinations,
 * opens the speakers and terminal if the run is to be heard, and steps through the list. play_file
 * measures each song before loading it for playback. A Session lives across all files and carries
 * the speakers, the WAV output and the wish to quit. A refused file affects the exit status but
 * does not end the list, while Stopped does.
 */
#include "host/player/cmd_mod.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/data_segment.h"
#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/base/time_text.h"
#include "host/base/whole_option.h"
#include "host/files/output_file.h"
#include "host/player/mod_info.h"
#include "host/player/module_song.h"
#include "host/player/player.h"
#include "host/run/outcome.h"
#include "host/terminal/stop_signals.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace host {

namespace {

constexpr uint16_t lowest_rate = 4096, highest_rate = 22527;  // what the loader accepts
constexpr double longest_seconds = 86400;
// The count must have been taken at the same rate: 42000 samples at 21000 Hz are 2 seconds.
std::string time_at(uint64_t samples, uint16_t rate_hz) {
  return minutes_and_seconds(double(samples) / rate_hz);
}

// Everything here goes to standard error, which keeps standard output free for the timeline.
void print_header(const std::string& file, const ModuleFacts& module, const SongFacts& song,
                  const ModOptions& o) {
  std::string length = song.length ? time_at(*song.length, o.rate_hz) : "more than an hour";
  std::cerr << "File:      " << file << "\n"
            << "Title:     " << module.title << "\n"
            << "Type:      " << module.type
            << (module.unplayable.empty() ? ""
                                          : " (played with --force: " + module.unplayable + ")")
            << "\n"
            << "Song:      " << song.positions << " positions, " << song.patterns << " patterns, "
            << length << " at " << o.rate_hz << " Hz\n";
  // The endless setting is tested before the count, so its marker value is never printed as a
  // number of repeats.
  if (song.loop)
    std::cerr << "Loop:      then back to position " << song.loop->pos << ", row " << song.loop->row
              << " (" << time_at(song.loop->start_sample, o.rate_hz) << ")"
              << (o.loops == loop_for_ever ? ", for ever"
                  : o.loops > 0            ? ", " + std::to_string(o.loops) + " more times"
                                           : std::string())
              << "\n";
  if (!song.ignored.empty()) {
    std::string ignored;
    for (const auto& [effect, rows] : song.ignored)
      ignored += (ignored.empty() ? "" : ", ") + effect + " (" + std::to_string(rows) +
                 (rows == 1 ? " row)" : " rows)");
    std::cerr << "Ignores:   " << ignored << "\n";
  }
  if (!module.cut_short.empty()) std::cerr << "Warning:   " << module.cut_short << "\n";
  // The table lists every sample, named or not, whereas the short list further down skips those
  // without a name.
  if (o.info) {
    if (module.samples.empty()) return;
    std::cerr << "Samples:   no  name                    length  loop at  loop len  vol  fine\n";
    for (const SampleFacts& s : module.samples)
      std::fprintf(stderr, "           %2d  %-22s %7u  %7u  %8u  %3d  %+4d\n", s.number,
                   s.name.c_str(), s.length, s.loop_start, s.loop_length, s.volume, s.finetune);
    return;
  }
  // The label is printed with the first named sample only; afterwards blanks of the same width
  // keep the column aligned.
  const char* label = "Samples:   ";
  for (const SampleFacts& s : module.samples) {
    if (s.name.empty()) continue;
    std::fprintf(stderr, "%s%2d %s\n", label, s.number, s.name.c_str());
    label = "           ";
  }
}

// One file, from its checks to the end of its song. Nothing is written for a file that cannot
// be played: the WAV file is made once the module has loaded.
int play_file(const std::string& file, const ModOptions& o, Session& s, AfterFile& after) {
  const ModuleHead head = read_module_head(file);
  const ModuleFacts facts = module_facts(head);
  // Thrown outside the try below, so it reaches the handler in play_modules, which records a
  // status and moves on to the next file.
  if (!facts.unplayable.empty() && !o.force) throw UsageError(file + ": " + facts.unplayable);
  try {
    // Measuring comes first because the header, the player and the loop settings of the watch all
    // need its result. The limit is passed in samples, hence the multiplication by the rate.
    const SongFacts song = measure_song(file, o.rate_hz, longest_measured_s * o.rate_hz);
    if (!o.quiet || o.info) print_header(file, facts, song, o);
    if (o.info) return exit_status::ok;
    SongWatch::Options options;
    options.timeline = o.timeline;
    options.loop = song.loop;
    // Passes include the first playing, so --loop 2 gives 3, and 0 stands for no limit.
    options.passes = o.loops == loop_for_ever ? 0 : o.loops + 1;
    Player player(o, s, song, file);
    // The row callback needs the machine's memory, but the machine exists only once the module has
    // been built with that callback. The pointer bridges the gap, so no row may be reported before
    // it is set below. Player and pointer are declared ahead of the module and therefore outlive
    // it.
    const pc::Memory* memory = nullptr;
    options.on_row = [&](const RowPlayed& row) { player.row_played(row, *memory); };
    LoadedModule module(file, o.rate_hz, options);
    memory = &module.machine().memory;
    // A WAV file already open in the session is carried on with rather than created again.
    if (!o.wav_path.empty() && !s.wav)
      s.wav = std::make_unique<ModWav>(o.wav_path, o.rate_hz, o.wav_rate_hz);
    // A refused module never gets here, so the caller's default of going on to the next file
    // stands.
    after = player.play(module.machine(), module.watch());
  } catch (const ModuleRefused& e) {
    std::cerr << "tumka: " << refusal_line(file, e.reason, facts) << "\n";
    return e.status;
  }
  return exit_status::ok;
}

void check_options(const ModOptions& o) {
  const bool writing = !o.wav_path.empty() || o.timeline;
  if (o.files.size() > 1 && writing) throw UsageError("--wav and --timeline take one module");
  // An endless loop is accepted without a time limit when nothing is written, as with playback
  // that the user can stop.
  if (o.loops == loop_for_ever && writing && !o.seconds)
    throw UsageError("--loop inf with --wav or --timeline needs --seconds: the song never ends");
  if (o.wav_rate_hz && o.wav_path.empty()) throw UsageError("--wav-rate goes with --wav");
}

// The speakers and the keys, for a run that plays.
int open_speakers(const ModOptions& o, Session& s) {
  try {
    s.speakers = open_audio_device(o.rate_hz, false);
  } catch (const std::runtime_error& e) {
    std::cerr << "tumka: " << e.what() << " (--wav or --no-audio need none)\n";
    return exit_status::sound_not_started;
  }
  s.terminal = std::make_unique<RawTerminal>();
  // With no active terminal the pointer is left null instead of holding an object that cannot be
  // used.
  if (!s.terminal->active()) s.terminal.reset();
  return exit_status::ok;
}

int play_modules(const ModOptions& o) {
  check_options(o);
  // Declared before the session and so destroyed after it, which keeps it in place while the
  // speakers and terminal are released.
  StopSignals stop_signals;
  Session s;
  s.pattern_view = o.pattern;
  const bool writing = !o.wav_path.empty() || o.timeline;
  // Writing, --no-audio and --info all run without speakers or terminal keys. If the speakers fail
  // to open, the command ends before any file is read.
  if (!writing && !o.no_audio && !o.info)
    if (const int status = open_speakers(o, s); status != exit_status::ok) return status;
  // The status display is left out when standard error is redirected, so it does not end up in a
  // log.
  s.show_status = !o.quiet && isatty(STDERR_FILENO);
  int status = exit_status::ok;
  try {
    for (size_t i = 0; i < o.files.size() && !s.quit;) {
      AfterFile after = AfterFile::next;
      int file_status = exit_status::ok;
      try {
        file_status = play_file(o.files[i], o, s, after);
      } catch (const UsageError&) {  // this file cannot be played; the next one may
        file_status = exit_status_of_current_exception();
      }
      // The first failure is kept: a refused file followed by one that plays still ends with the
      // refusal's status.
      if (status == exit_status::ok) status = file_status;
      if (after == AfterFile::quit) break;
      // Going back from the first file plays it again, and the test for 0 keeps the unsigned index
      // from wrapping. Going past the last file ends the loop.
      i = after == AfterFile::previous ? (i > 0 ? i - 1 : 0) : i + 1;
    }
    // Only a list that ran to its end is drained; a quit or Stopped skips this.
    if (s.speakers && !s.quit) s.speakers->drain();
  } catch (const Stopped& e) {
    // This replaces any status an earlier file left behind.
    status = e.status;  // what was written so far is kept
  }
  // Placed after the try so that the WAV file is finished after a normal end, a quit and a stop
  // alike.
  if (s.wav) s.wav->finish();
  // The timeline is the command's product: a lost line is a failed output like a lost sample.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw OutputError("standard output", std::strerror(errno));
  return status;
}

}  // namespace

Subcommand add_mod_command(CLI::App& app) {
  // The parser and the returned action use the options after this function has returned. The
  // lambdas therefore hold shared ownership, which also keeps alive the fields CLI11 refers to
  // directly.
  auto options = std::make_shared<ModOptions>();
  CLI::App* mod = app.add_subcommand("mod", "Play modules with the show's loader and mixer");
  mod->add_option("FILE", options->files, "Module files, played one after another")->required();
  add_whole_option(*mod, "--rate", options->rate_hz, lowest_rate, highest_rate,
                   "Output rate in Hz, default 21000");
  mod->add_option("--wav", options->wav_path,
                  "Write the output as a mono WAV file instead of playing it");
  mod->add_option_function<std::string>(
         "--wav-rate",
         [options](const std::string& text) {
           // The text is compared exactly, so a spelling such as "044100" is refused, and the
           // conversion below sees just two possible strings.
           if (text != "44100" && text != "48000")
             throw UsageError("--wav-rate: '" + text + "' is not 44100 or 48000");
           options->wav_rate_hz = uint32_t(std::stoul(text));
         },
         "The WAV file as 16-bit samples at 44100 or 48000 Hz (default: the mixer's 8-bit "
         "samples at --rate)")
      ->type_name("HZ");
  mod->add_flag("--timeline", options->timeline,
                "Print a tab-separated line per row: sample, pos, row (no playback)");
  mod->add_option_function<std::string>(
         "--seconds",
         [options](const std::string& text) {
           options->seconds = parse_positive_decimal(text, longest_seconds, "--seconds");
         },
         "Stop after this much music at most (up to 86400)")
      ->type_name("S");
  mod->add_option_function<std::string>(
         "--loop",
         [options](const std::string& text) {
           // The word inf is recognised before any number parsing; other text must be a whole
           // number from 0 to 1000.
           options->loops =
               text == "inf" ? loop_for_ever : int(parse_whole(text, 0, 1000, "--loop"));
         },
         "Play a song's loop N more times once it has played (inf: until stopped); default 0")
      ->type_name("N|inf");
  mod->add_flag("--no-audio", options->no_audio, "Mix without playing");
  mod->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
  mod->add_flag("--force", options->force,
                "Play a file the show's loader cannot play as it was meant (another format, "
                "more channels)");
  mod->add_flag("--info", options->info,
                "Print the header and a table of the samples, and play nothing");
  mod->add_flag("--pattern", options->pattern,
                "Show the rows as they play, one column per voice (the v key too)");
  mod->footer(
      "While playing in a terminal: space pauses, Left and Right go back and forward one "
      "position, digits then Enter (or g) go to that position, n and p play the next and "
      "previous file, + and - set the volume, m mutes, v shows the rows as they play, h or ? "
      "lists the keys, q or Esc quits. A song ends where it would go round again (or after its "
      "last position); --loop plays it on.");
  return {mod, [options] { return play_modules(*options); }};
}

}  // namespace host

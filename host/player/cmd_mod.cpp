#include "host/player/cmd_mod.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/data_segment.h"
#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/base/time_text.h"
#include "host/base/whole_option.h"
#include "host/files/output_file.h"
#include "host/files/wav_writer.h"
#include "host/player/mod_info.h"
#include "host/run/command_machine.h"
#include "host/run/outcome.h"
#include "host/sdl/audio_device.h"
#include "host/terminal/status_line.h"
#include "host/terminal/stop_signals.h"
#include "host/terminal/terminal.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "pc/clib.h"
#include "sound/mixer.h"

namespace host {

namespace {

constexpr uint16_t lowest_rate = 4096, highest_rate = 22527;  // what the loader accepts
constexpr double longest_seconds = 86400;
// A song that has not ended after this much is taken as one that loops for ever.
constexpr uint64_t longest_measured_s = 3600;
constexpr uint16_t last_row = 63;  // of a pattern's 64
// Keep about a quarter of a second queued: enough to ride out the host, little latency.
constexpr double speaker_queue_s = 0.25;

struct ModOptions {
  std::vector<std::string> files;
  uint16_t rate_hz = 21000;
  std::string wav_path;
  bool timeline = false;
  double seconds = 600;
  bool no_audio = false;
  bool quiet = false;
};

// Follows the song from inside the tick: the output sample at which each tick runs, the rows
// as they start, where each position first starts, and the song's end.
class SongWatch {
 public:
  explicit SongWatch(bool timeline) : timeline_(timeline) {
    if (timeline_) std::printf("sample\tpos\trow\n");
  }
  void tick() {
    const uint16_t row = song_row;
    next_step_pos_ = row + 1 > last_row ? int16_t(song_pos + 1) : int16_t(song_pos);
    sequencer_tick();
    if (!ended_ && timeline_ && song_tick == 0)
      std::printf("%llu\t%d\t%u\n", static_cast<unsigned long long>(tick_at_), int(song_played_pos),
                  unsigned(song_played_row));
    note_position_start();
    tick_at_ += uint16_t(tick_countdown);
  }
  // A row step goes to the next row, or from the last to the next position, which is where a
  // jump or a break has left the song too. One that plays any other position ran past the song's
  // end, where the sequencer starts it again from position 0.
  void row_stepped() {
    if (ended_ || song_played_pos == next_step_pos_) return;
    ended_ = true;
    end_sample_ = tick_at_;
  }
  // The output samples before the song wrapped to its start, once it has.
  std::optional<uint64_t> end_sample() const {
    return ended_ ? std::optional<uint64_t>(end_sample_) : std::nullopt;
  }
  // The output sample of the next tick.
  uint64_t next_tick_at() const { return tick_at_; }
  void set_next_tick_at(uint64_t sample) { tick_at_ = sample; }
  // The output sample at which position p was first played, if it was.
  std::optional<uint64_t> position_start(int p) const {
    if (p < 0 || size_t(p) >= position_starts_.size() || !position_starts_[size_t(p)]) return {};
    return *position_starts_[size_t(p)];
  }

 private:
  void note_position_start() {
    const int16_t pos = song_played_pos;
    if (ended_ || pos < 0) return;
    if (position_starts_.size() <= size_t(pos)) position_starts_.resize(size_t(pos) + 1);
    if (!position_starts_[size_t(pos)]) position_starts_[size_t(pos)] = tick_at_;
  }

  bool timeline_;
  uint64_t tick_at_ = 0;
  int16_t next_step_pos_ = 0;  // the position the next row step plays unless the song ends
  bool ended_ = false;
  uint64_t end_sample_ = 0;
  std::vector<std::optional<uint64_t>> position_starts_;
};

// The loader's refusal of a module: its reason and the status.
struct ModuleRefused {
  std::string reason;
  int status;
};

// A machine with the module loaded and ready for the mixer, its ticks and row steps followed by
// `watch` while it lives.
class LoadedModule {
 public:
  LoadedModule(const std::string& file, uint16_t rate_hz, SongWatch& watch) : m_(file) {
    music_initial_data();
    try {
      if (!load_module(m_.file_name(), rate_hz))
        throw ModuleRefused{refusal(), exit_status::module_refused};
    } catch (const pc::ProgramExit& e) {
      throw ModuleRefused{refusal(), e.status};
    }
    prepare_playback([&watch] { watch.tick(); });
    row_step_observer = [&watch] { watch.row_stepped(); };
  }
  ~LoadedModule() { row_step_observer = nullptr; }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  pc::Machine& machine() { return m_.machine; }

 private:
  std::string refusal() const {
    if (!m_.sink.reason.empty()) return m_.sink.reason;
    std::string said = m_.sink.console;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return said.empty() ? "the loader refused it" : "the loader says \"" + said + "\"";
  }

  CommandMachine m_;
};

// What the song does when played from its start, found by running the sequencer alone.
struct SongFacts {
  std::optional<uint64_t> length;  // output samples until it wraps, if within the limit
  SongWatch watch{false};
  int positions = 0, patterns = 0;
};

// Plays the song's ticks until it wraps to its start, or `limit` output samples.
std::unique_ptr<SongFacts> run_song(const std::string& file, uint16_t rate_hz, uint64_t limit) {
  auto facts = std::make_unique<SongFacts>();
  LoadedModule module(file, rate_hz, facts->watch);
  while (!facts->watch.end_sample() && facts->watch.next_tick_at() < limit) facts->watch.tick();
  facts->length = facts->watch.end_sample();
  facts->positions = song_length;
  facts->patterns = pattern_count == 0 ? 256 : pattern_count;  // the count is kept in 8 bits
  return facts;
}

void print_header(const std::string& file, const ModuleFacts& module, const SongFacts& song,
                  const ModOptions& o) {
  const std::string length =
      song.length ? minutes_and_seconds(double(*song.length) / o.rate_hz) : "more than an hour";
  std::cerr << "File:      " << file << "\n"
            << "Title:     " << module.title << "\n"
            << "Type:      " << module.type
            << (module.format_hint.empty() ? "" : " (" + module.format_hint + ")") << "\n"
            << "Song:      " << song.positions << " positions, " << song.patterns << " patterns, "
            << length << " at " << o.rate_hz << " Hz\n";
  const char* label = "Samples:   ";
  for (const auto& [number, name] : module.samples) {
    std::fprintf(stderr, "%s%2d %s\n", label, number, name.c_str());
    label = "           ";
  }
}

// What all the files of one run share: where the sound goes, and the keys.
struct Session {
  std::unique_ptr<AudioDevice> speakers;
  std::unique_ptr<RawTerminal> terminal;
  std::unique_ptr<WavWriter> wav;
  bool show_status = false;  // a line on standard error, updated in place
  bool quit = false;
};

// Plays the next row step at `target`, as a position jump does: position song_length ends the
// song there.
void jump_to_position(int target, SongWatch& watch, uint64_t at_sample) {
  song_row = last_row;
  song_pos = int16_t(target - 1);
  song_tick = uint16_t(song_speed - 1);
  tick_countdown = 1;
  watch.set_next_tick_at(at_sample);
}

class Player {
 public:
  Player(const ModOptions& o, Session& s, const SongFacts& song, const std::string& file)
      : o_(o), s_(s), song_(song), file_(file), limit_(uint64_t(o.seconds * o.rate_hz)) {}

  void play(LoadedModule& module, SongWatch& watch) {
    mix_samples = uint16_t(o_.rate_hz / 70);
    const pc::FarPtr block = pc::farmalloc(mix_samples);
    StatusLine line(s_.show_status);
    std::vector<uint8_t> bytes;
    while (done_ < limit_ && !s_.quit) {
      StopSignals::throw_if_requested();
      if (s_.terminal) take_keys(watch);
      if (paused_) {
        if (line.due()) line.show(status_text());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      mix_out = block;
      mix_block();
      const uint64_t end =
          std::min({done_ + mix_samples, limit_, watch.end_sample().value_or(limit_)});
      bytes.resize(size_t(end - done_));
      module.machine().memory.read(block.linear(), bytes.data(), bytes.size());
      write(bytes);
      song_clock_ += end - done_;
      done_ = end;
      if (line.due()) line.show(status_text());
      if (watch.end_sample() && done_ >= *watch.end_sample()) break;
    }
  }

 private:
  void write(const std::vector<uint8_t>& bytes) {
    if (s_.wav) s_.wav->write_u8(bytes.data(), bytes.size());
    if (!s_.speakers) return;
    while (s_.speakers->queued_seconds() > speaker_queue_s) {
      StopSignals::throw_if_requested();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pcm_.clear();
    for (uint8_t b : bytes) pcm_.push_back(pcm_of_u8(b));
    s_.speakers->queue(pcm_);
  }

  // Space pauses, q or Esc quits, Left and Right go back and forward one position.
  void take_keys(SongWatch& watch) {
    for (const Key& k : s_.terminal->read_keys()) {
      if (k.ascii == ' ') {
        paused_ = !paused_;
        s_.speakers->pause(paused_);
      } else if (k.ascii == 'q' || k.ascii == 'Q' || k.ascii == uint8_t(esc)) {
        s_.quit = true;
      } else if (k == extended_key::left || k == extended_key::right) {
        const int target = std::max(0, song_played_pos + (k == extended_key::left ? -1 : 1));
        jump_to_position(target, watch, done_);
        if (const auto start = song_.watch.position_start(target)) song_clock_ = *start;
        s_.speakers->clear();
      }
    }
  }

  std::string status_text() const {
    const uint64_t total = std::min(song_.length.value_or(limit_), limit_);
    char text[160];
    const std::string at = minutes_and_seconds(double(song_clock_) / o_.rate_hz);
    const std::string of = minutes_and_seconds(double(total) / o_.rate_hz);
    if (s_.speakers) {
      const unsigned tempo =
          tick_samples ? (125u * tick_samples_base + tick_samples / 2) / tick_samples : 0;
      std::snprintf(text, sizeof text, "%s / %s  pos %d/%d  row %2u  speed %u  tempo %u%s",
                    at.c_str(), of.c_str(), int(song_played_pos), song_.positions,
                    unsigned(song_played_row), unsigned(song_speed), tempo,
                    paused_ ? "  (paused)" : "");
    } else {
      const std::string what = s_.wav ? "writing " + o_.wav_path : std::string("mixing");
      std::snprintf(text, sizeof text, "%s %s: %s / %s  %3d%%", what.c_str(), file_.c_str(),
                    at.c_str(), of.c_str(), total ? int(done_ * 100 / total) : 100);
    }
    return text;
  }

  const ModOptions& o_;
  Session& s_;
  const SongFacts& song_;
  const std::string& file_;
  const uint64_t limit_;
  uint64_t done_ = 0, song_clock_ = 0;
  bool paused_ = false;
  std::vector<int16_t> pcm_;
};

std::string refusal_line(const std::string& file, const std::string& reason,
                         const ModuleFacts& facts) {
  std::string line = file + ": " + reason;
  if (facts.tagged_layout) return line;
  return line + "; " +
         (facts.format_hint.empty()
              ? "it has no M.K. or FLT4 tag at offset 1080, so it was read as a "
                "15-instrument module"
              : facts.format_hint);
}

int play_file(const std::string& file, const ModOptions& o, Session& s) {
  const ModuleHead head = read_module_head(file);
  const ModuleFacts facts = module_facts(head);
  try {
    const auto song = run_song(file, o.rate_hz, longest_measured_s * o.rate_hz);
    if (!o.quiet) print_header(file, facts, *song, o);
    SongWatch watch(o.timeline);
    LoadedModule module(file, o.rate_hz, watch);
    Player(o, s, *song, file).play(module, watch);
  } catch (const ModuleRefused& e) {
    std::cerr << "tumka: " << refusal_line(file, e.reason, facts) << "\n";
    return e.status;
  }
  return exit_status::ok;
}

int play_modules(const ModOptions& o) {
  if (o.files.size() > 1 && (!o.wav_path.empty() || o.timeline))
    throw UsageError("--wav and --timeline take one module");
  StopSignals stop_signals;
  Session s;
  const bool writing = !o.wav_path.empty() || o.timeline;
  if (!o.wav_path.empty()) s.wav = std::make_unique<WavWriter>(o.wav_path, o.rate_hz, 8);
  if (!writing && !o.no_audio) {
    try {
      s.speakers = std::make_unique<AudioDevice>(o.rate_hz, false);
    } catch (const std::runtime_error& e) {
      std::cerr << "tumka: " << e.what() << " (--wav or --no-audio need none)\n";
      return exit_status::sound_not_started;
    }
    s.terminal = std::make_unique<RawTerminal>();
    if (!s.terminal->active()) s.terminal.reset();
  }
  s.show_status = !o.quiet && isatty(STDERR_FILENO);
  int status = exit_status::ok;
  try {
    for (const std::string& file : o.files) {
      int file_status = exit_status::ok;
      try {
        file_status = play_file(file, o, s);
      } catch (const UsageError&) {  // this file cannot be played; the next one may
        file_status = exit_status_of_current_exception();
      }
      if (status == exit_status::ok) status = file_status;
      if (s.quit) break;
    }
    if (s.speakers && !s.quit) s.speakers->drain();
  } catch (const Stopped& e) {
    status = e.status;  // what was written so far is kept
  }
  if (s.wav) s.wav->finish();
  // The timeline is the command's product: a lost line is a failed output like a lost sample.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw OutputError("standard output", std::strerror(errno));
  return status;
}

}  // namespace

Subcommand add_mod_command(CLI::App& app) {
  auto options = std::make_shared<ModOptions>();
  CLI::App* mod = app.add_subcommand("mod", "Play modules with the show's loader and mixer");
  mod->add_option("FILE", options->files, "Module files, played one after another")->required();
  add_whole_option(*mod, "--rate", options->rate_hz, lowest_rate, highest_rate,
                   "Output rate in Hz, default 21000");
  mod->add_option("--wav", options->wav_path,
                  "Write the output as 8-bit mono WAV instead of playing it");
  mod->add_flag("--timeline", options->timeline,
                "Print a tab-separated line per row: sample, pos, row (no playback)");
  mod->add_option_function<std::string>(
         "--seconds",
         [options](const std::string& text) {
           options->seconds = parse_positive_decimal(text, longest_seconds, "--seconds");
         },
         "Stop after this much music, default 600 (at most 86400)")
      ->type_name("S");
  mod->add_flag("--no-audio", options->no_audio, "Mix without playing");
  mod->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
  mod->footer(
      "While playing in a terminal: space pauses, q or Esc quits, Left and Right go back and "
      "forward one position.");
  return {mod, [options] { return play_modules(*options); }};
}

}  // namespace host

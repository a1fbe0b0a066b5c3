/*
 * Plays one module through the loader, sequencer and mixer, and sends the mixed bytes to a WAV
 * file or the speakers, prints a row timeline, or just mixes. play_module loads the file on an
 * emulated machine, gives prepare_playback a callback into SongWatch, then calls mix_block until
 * the song wraps or the time limit is reached. SongWatch learns about rows and the end from the
 * sequencer's global variables, and the loop asks it where to cut the output. The mixer is driven
 * through globals too: mix_samples and mix_out must be set before mix_block runs.
 */
#include "host/cmd_mod.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/data_segment.h"
#include "host/cp437.h"
#include "host/exit_status.h"
#include "host/output_file.h"
#include "host/wav_writer.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "sound/mixer.h"

namespace host {

namespace {

struct ModOptions {
  std::string file;
  uint16_t rate_hz = 21000;
  std::string wav_path;
  bool timeline = false;
  // Ten minutes; this bounds the run for a module that never reaches its end.
  double seconds = 600;
  bool no_audio = false;
};

class ConsoleToStdout : public pc::HostSink {
 public:
  void console_write(std::string_view cp437) override {
    const std::string text = cp437_to_utf8(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
};

// Shorter than the headers its layout needs (the tag decides the layout, as the loader does).
std::optional<std::string> not_a_module(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;  // the loader's own rule: a file it cannot open ends quietly
  const auto size = std::filesystem::file_size(path);
  char tag[5] = {};
  in.seekg(1080);
  in.read(tag, 4);
  std::string t(tag);
  for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
  // When the file ends before the tag is complete the read fails, and the short layout's 600 bytes
  // are the measure: a file of 700 bytes passes, one of 500 is refused.
  const bool long_layout = in && (t == "m.k." || t == "flt4");
  const uintmax_t headers = long_layout ? 1084 : 600;
  if (size >= headers) return std::nullopt;
  return path.string() + " is not a module: " + std::to_string(size) + " bytes, shorter than the " +
         std::to_string(headers) + " bytes of its headers";
}

// The speakers, fed the mixer's bytes as they come; SDL converts to the device's format.
class Speakers {
 public:
  explicit Speakers(uint16_t rate_hz) : rate_hz_(rate_hz) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
      throw std::runtime_error(std::string("no sound: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = rate_hz;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 1024;
    // A null callback selects SDL's queue, which play fills. The last 0 allows no change to the
    // wanted format, so SDL has to convert.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      throw std::runtime_error(std::string("no sound: ") + SDL_GetError());
    }
    // SDL opens a device paused. Left so, the queue would never drain, and the waiting loops in
    // play and the destructor would not end.
    SDL_PauseAudioDevice(device_, 0);
  }
  // Waits for the queue to empty before closing, or the last part of the song would be cut off.
  ~Speakers() {
    while (SDL_GetQueuedAudioSize(device_) > 0) SDL_Delay(10);
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Blocks until there is room in the queue, which holds the mixing loop to real time. A byte is
  // one mono sample, so the threshold of rate_hz_ / 4 is 5250 bytes at 21000 Hz.
  void play(const std::vector<uint8_t>& bytes) {
    // Keep about a quarter of a second queued: enough to ride out the host, little latency.
    while (SDL_GetQueuedAudioSize(device_) > rate_hz_ / 4u) SDL_Delay(5);
    SDL_QueueAudio(device_, bytes.data(), uint32_t(bytes.size()));
  }

 private:
  uint16_t rate_hz_;
  SDL_AudioDeviceID device_ = 0;
};

// Follows the song from inside the tick: the output sample at which each tick runs, the rows
// as they start, and the song's end.
class SongWatch {
 public:
  explicit SongWatch(bool timeline) : timeline_(timeline) {
    if (timeline_) std::printf("sample\tpos\trow\n");
  }
  void tick() {
    const uint32_t ends_before = song_end_count;
    sequencer_tick();
    // Only the first wrap counts. ended_ is set before the row is printed below, so the tick that
    // starts the song over adds no line to the timeline.
    if (song_end_count != ends_before && !ended_) {
      ended_ = true;
      end_sample_ = tick_at_;
    }
    if (!ended_ && timeline_ && song_tick == 0)
      std::printf("%llu\t%d\t%u\n", static_cast<unsigned long long>(tick_at_), int(song_played_pos),
                  unsigned(song_played_row));
    // tick_countdown is read after sequencer_tick, which may have changed it, and moves tick_at_
    // on to the sample of the next tick. The cast makes it an unsigned 16-bit count, so tick_at_
    // cannot go back.
    tick_at_ += uint16_t(tick_countdown);
  }
  // The output samples before the song wrapped to its start, once it has.
  std::optional<uint64_t> end_sample() const {
    return ended_ ? std::optional<uint64_t>(end_sample_) : std::nullopt;
  }

 private:
  bool timeline_;
  uint64_t tick_at_ = 0;
  bool ended_ = false;
  uint64_t end_sample_ = 0;
};

int play_module(const ModOptions& o) {
  const std::filesystem::path path(o.file);
  if (auto why = not_a_module(path)) {
    std::cerr << "tumka: " << *why << "\n";
    return 2;
  }
  pc::MachineConfig config;
  // The folder goes into the machine's configuration and only the bare file name to load_module. A
  // name without a folder means the current one.
  config.data_dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  pc::Machine machine(config);
  ConsoleToStdout console;
  machine.set_host(&console);
  music_initial_data();
  try {
    if (!load_module(path.filename().string().c_str(), o.rate_hz)) return 1;
  } catch (const pc::ProgramExit& e) {
    return e.status;
  }
  SongWatch watch(o.timeline);
  // The callback holds a reference to watch, which therefore has to outlive the mixing loop.
  prepare_playback([&watch] { watch.tick(); });

  std::unique_ptr<WavWriter> wav;
  if (!o.wav_path.empty()) wav = std::make_unique<WavWriter>(o.wav_path, o.rate_hz, 8);
  std::unique_ptr<Speakers> speakers;
  if (o.wav_path.empty() && !o.timeline && !o.no_audio)
    speakers = std::make_unique<Speakers>(o.rate_hz);

  // A block is a seventieth of a second: 300 samples at 21000 Hz.
  mix_samples = uint16_t(o.rate_hz / 70);
  const pc::FarPtr block = pc::farmalloc(mix_samples);
  const uint64_t limit = uint64_t(o.seconds * o.rate_hz);
  std::vector<uint8_t> bytes;
  for (uint64_t done = 0; done < limit;) {
    mix_out = block;
    mix_block();
    // The last block is cut at the time limit or where the song wrapped, whichever comes first.
    // With 300 samples a block, 900 done and the wrap at 1000, only 100 bytes are kept.
    const uint64_t end = std::min({done + mix_samples, limit, watch.end_sample().value_or(limit)});
    bytes.resize(size_t(end - done));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = machine.memory.read8(block + uint16_t(i));
    if (wav)
      for (uint8_t b : bytes) wav->write_u8(b);
    if (speakers) speakers->play(bytes);
    done = end;
    if (watch.end_sample() && done >= *watch.end_sample()) break;
  }
  if (wav) wav->finish();
  // The timeline is the command's product: a lost line is a failed output like a lost sample.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw OutputError("standard output", std::strerror(errno));
  return 0;
}

}  // namespace

void add_mod_command(CLI::App& app) {
  // The callback keeps a share of the options, since parsing fills them and runs it after this
  // function has returned.
  auto options = std::make_shared<ModOptions>();
  CLI::App* mod = app.add_subcommand("mod", "Play a module with the show's loader and mixer");
  mod->add_option("file", options->file, "The module file")->required();
  mod->add_option("--rate", options->rate_hz, "Output rate in Hz")->capture_default_str();
  mod->add_option("--wav", options->wav_path,
                  "Write the output as 8-bit mono WAV instead of playing it");
  mod->add_flag("--timeline", options->timeline,
                "Print a tab-separated line per row: sample, pos, row (no playback)");
  mod->add_option("--seconds", options->seconds, "Stop after this much music")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  mod->add_flag("--no-audio", options->no_audio, "Mix without playing");
  mod->callback([options] {
    // This value stands for exceptions that reach the last handler; the narrower types are caught
    // before it and set their own.
    int status = exit_status::usage;
    try {
      status = play_module(*options);
    } catch (const pc::CpuError& e) {
      std::cerr << "tumka: the emulated CPU stopped: " << e.what() << "\n";
      status = exit_status::machine_fault;
    } catch (const OutputError& e) {
      std::cerr << "tumka: " << e.what() << "\n";
      status = exit_status::output_failed;
    } catch (const std::exception& e) {
      std::cerr << "tumka: " << e.what() << "\n";
    }
    // Ends the parse, and with it the run, with this status.
    throw CLI::RuntimeError(status);
  });
}

}  // namespace host

#pragma once
// `tumka mod`'s playing of one loaded module: the mixer's blocks to the speakers or a WAV file,
// the song's end (with its loops), and in a terminal the keys, the status line, the key help and
// the pattern view.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/files/wav_writer.h"
#include "host/player/module_song.h"
#include "host/player/song_watch.h"
#include "host/run/audio_out.h"
#include "host/sdl/sdl_module.h"
#include "host/terminal/status_line.h"
#include "host/terminal/terminal.h"
#include "pc/machine.h"

namespace host {

// Plays the song this many more times after its first pass.
inline constexpr int loop_for_ever = -1;

struct ModOptions {
  std::vector<std::string> files;
  uint16_t rate_hz = 21000;
  std::string wav_path;
  uint32_t wav_rate_hz = 0;  // 0: the mixer's 8-bit samples at its rate
  bool timeline = false;
  std::optional<double> seconds;
  int loops = 0;  // or loop_for_ever
  bool no_audio = false;
  bool quiet = false;
  bool force = false;
  bool info = false;
  bool pattern = false;
};

// The WAV file of a run: the mixer's bytes as they are, or 16-bit at another rate through the
// resampler the show's --wav uses (each byte held until the next).
class ModWav {
 public:
  // Throws OutputError when the file cannot be created.
  ModWav(const std::string& path, uint16_t mix_rate_hz, uint32_t out_rate_hz);
  void write(const std::vector<uint8_t>& bytes);
  void finish();

 private:
  pc::Nanos time_of(uint64_t sample) const;
  WavWriter wav_;
  uint16_t mix_rate_hz_;
  std::unique_ptr<DacResampler> resampler_;
  uint64_t written_ = 0;
  std::vector<int16_t> pcm_;
};

// What all the files of one run share: where the sound goes, the keys, and the user's settings.
struct Session {
  std::unique_ptr<AudioDevice> speakers;
  std::unique_ptr<RawTerminal> terminal;
  std::unique_ptr<ModWav> wav;
  std::deque<Key> keys;      // typed and not yet taken: a key that ends a file leaves the rest
  bool show_status = false;  // a line on standard error, updated in place
  bool quit = false;
  int volume_tenths = 10;
  bool muted = false;
  bool pattern_view = false;
};

// Where to go after a file.
enum class AfterFile { next, previous, quit };

class Player {
 public:
  Player(const ModOptions& o, Session& s, const SongFacts& song, const std::string& file);
  // Plays until the song's last pass ends, the limit, or a key ends it.
  AfterFile play(pc::Machine& machine, SongWatch& watch);
  // A row the sequencer played, for the pattern view.
  void row_played(const RowPlayed& row, const pc::Memory& memory);

 private:
  void write(const std::vector<uint8_t>& bytes);
  void take_keys(SongWatch& watch);
  void take_key(const Key& k, SongWatch& watch);
  void go_to(int target, SongWatch& watch);
  void show_help();
  void print_above(const std::vector<std::string>& lines);
  void print_heard_rows();
  int shown_position() const;
  std::vector<std::string> status_parts() const;
  uint64_t samples_queued() const;

  const ModOptions& o_;
  Session& s_;
  const SongFacts& song_;
  const std::string& file_;
  uint64_t limit_;
  std::optional<uint64_t> total_;  // the run's length, when it has one
  uint64_t done_ = 0, song_clock_ = 0;
  bool paused_ = false;
  std::optional<AfterFile> leave_;
  std::optional<int> jump_target_;  // a jump the sequencer has not played yet
  std::string typed_;               // digits of a position to go to
  std::vector<int16_t> pcm_;
  std::deque<std::pair<uint64_t, std::string>> rows_;  // the pattern view's lines to come
  StatusLine line_;
};

}  // namespace host

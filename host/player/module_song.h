#pragma once
// A module on a machine of its own, loaded by the show's loader, and what its song does: the
// rows and positions followed from inside the sequencer's tick, and the song's length found by
// running the sequencer alone. `tumka mod` and the page's player both play modules with these.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/data_segment.h"
#include "host/base/exit_status.h"
#include "host/player/mod_info.h"
#include "host/run/command_machine.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "pc/clib.h"

namespace host {

// A song that has not ended after this much is taken as one that loops for ever.
constexpr uint64_t longest_measured_s = 3600;
constexpr uint16_t last_row = 63;  // of a pattern's 64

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
std::unique_ptr<SongFacts> run_song(const std::string& file, uint16_t rate_hz, uint64_t limit);

// The one line that says why the loader refused `file`: its reason and, for a file read as a
// 15-instrument module, how it was read.
std::string refusal_line(const std::string& file, const std::string& reason,
                         const ModuleFacts& facts);

}  // namespace host

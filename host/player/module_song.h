#pragma once
// A module on a machine of its own, loaded by the show's loader, and what its song does: its
// rows followed from inside the sequencer's tick (SongWatch), and its length, loop and ignored
// effects found by running the sequencer alone. `tumka mod` and the page's player both play
// modules with these.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/player/mod_info.h"
#include "host/player/song_watch.h"
#include "host/run/command_machine.h"

namespace host {

// A song that has not ended after this much is taken as one that loops for ever.
inline constexpr uint64_t longest_measured_s = 3600;

// The loader's refusal of a module: its reason and the status.
struct ModuleRefused {
  std::string reason;
  int status;
};

// A machine with the module loaded and ready for the mixer, its ticks and row steps followed by
// a SongWatch while it lives, its CPU on the engine --cpu chose unless another is given.
// Throws ModuleRefused.
class LoadedModule {
 public:
  LoadedModule(const std::string& file, uint16_t rate_hz, SongWatch::Options options,
               pc::CpuEngine engine = chosen_engine());
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  pc::Machine& machine() { return m_.machine; }
  SongWatch& watch() { return *watch_; }

 private:
  std::string refusal() const;

  CommandMachine m_;
  std::unique_ptr<SongWatch> watch_;
};

// What the player learnt of the song before it plays.
struct SongFacts {
  std::optional<uint64_t> length;  // output samples of the first pass, if found within the limit
  std::optional<SongLoop> loop;    // where it goes back to, for a song that loops
  std::vector<std::optional<uint64_t>> position_starts;
  int positions = 0, patterns = 0;
  std::vector<std::pair<std::string, int>> ignored;  // "E6x pattern loop", rows
  std::optional<uint64_t> position_start(int p) const {
    return p >= 0 && size_t(p) < position_starts.size() ? position_starts[size_t(p)] : std::nullopt;
  }
};

// Runs the sequencer alone (no mixing) from the song's start until its first pass ends, or
// `limit` output samples: its length, its loop, where each position starts, and the effects
// of the rows it played that the engine ignores. Throws ModuleRefused.
SongFacts measure_song(const std::string& file, uint16_t rate_hz, uint64_t limit);

// The one line that says why the loader refused `file`: its reason and, for a file read as a
// 15-instrument module, how it was read.
std::string refusal_line(const std::string& file, const std::string& reason,
                         const ModuleFacts& facts);

}  // namespace host

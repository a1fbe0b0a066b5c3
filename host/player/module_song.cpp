/*
 * Loads a module on its own emulated machine and ties a SongWatch to the sequencer, so that every
 * tick and row step passes through it. measure_song builds such a module, ticks it without mixing
 * and copies out what the watch and the song data then hold. A refusal leaves the constructor as
 * ModuleRefused, whichever way the loader gave up.
 */
#include "host/player/module_song.h"

#include <map>
#include <set>

#include "common/data_segment.h"
#include "host/base/exit_status.h"
#include "host/player/pattern_text.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "pc/clib.h"

namespace host {

LoadedModule::LoadedModule(const std::string& file, uint16_t rate_hz, SongWatch::Options options,
                           pc::CpuEngine engine)
    : m_(file, engine) {
  music_initial_data();
  try {
    // The loader fails either by returning false or by ending the program; the second keeps its
    // own exit status.
    if (!load_module(m_.file_name(), rate_hz))
      throw ModuleRefused{refusal(), exit_status::module_refused};
  } catch (const pc::ProgramExit& e) {
    throw ModuleRefused{refusal(), e.status};
  }
  // The watch must exist before the callbacks below can run, as both reach it through this object.
  watch_ = std::make_unique<SongWatch>(std::move(options));
  prepare_playback([this] { watch_->tick(); });
  row_step_observer = [this] { watch_->row_stepped(); };
}

// The observer outlives the object and holds its address, so it is unhooked here.
LoadedModule::~LoadedModule() {
  row_step_observer = nullptr;
}

std::string LoadedModule::refusal() const {
  if (!m_.sink.reason.empty()) return m_.sink.reason;
  std::string said = m_.sink.console;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  return said.empty() ? "the loader refused it" : "the loader says \"" + said + "\"";
}

SongFacts measure_song(const std::string& file, uint16_t rate_hz, uint64_t limit) {
  std::map<std::string, std::set<uint32_t>> ignored_rows;  // effect -> pattern and row
  // Set only once the module is loaded, since the options holding on_row are needed to build it;
  // no row may play before then.
  const pc::Memory* memory = nullptr;
  SongWatch::Options options;
  options.find_loop = true;
  options.on_row = [&](const RowPlayed& row) {
    for (const IgnoredEffect& e : ignored_effects(row_cells(*memory, row.pattern, row.row)))
      ignored_rows[std::string(e.code) + " " + e.name].insert(uint32_t(row.pattern) << 8 | row.row);
  };
  // The sequencer alone runs no machine code: a translator would only cost its making.
  LoadedModule module(file, rate_hz, options, pc::CpuEngine::interpreter);
  memory = &module.machine().memory;
  SongWatch& watch = module.watch();
  while (!watch.end_sample() && watch.next_tick_at() < limit) watch.tick();
  SongFacts facts;
  facts.length = watch.end_sample();
  facts.loop = watch.loop();
  for (int p = 0; p < order_slots; ++p) facts.position_starts.push_back(watch.position_start(p));
  facts.positions = song_length;
  facts.patterns = pattern_count == 0 ? 256 : pattern_count;  // the count is kept in 8 bits
  for (const auto& [effect, rows] : ignored_rows)
    facts.ignored.push_back({effect, int(rows.size())});
  return facts;
}

std::string refusal_line(const std::string& file, const std::string& reason,
                         const ModuleFacts& facts) {
  std::string line = file + ": " + reason;
  if (facts.tagged_layout) return line;
  // The tag follows the title, 31 headers, two bytes and the order list: 20 + 930 + 2 + 128 =
  // 1080.
  return line +
         "; it has no M.K. or FLT4 tag at offset 1080, so it was read as a 15-instrument module";
}

}  // namespace host

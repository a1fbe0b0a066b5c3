#include "host/player/module_song.h"

namespace host {

std::unique_ptr<SongFacts> run_song(const std::string& file, uint16_t rate_hz, uint64_t limit) {
  auto facts = std::make_unique<SongFacts>();
  LoadedModule module(file, rate_hz, facts->watch);
  while (!facts->watch.end_sample() && facts->watch.next_tick_at() < limit) facts->watch.tick();
  facts->length = facts->watch.end_sample();
  facts->positions = song_length;
  facts->patterns = pattern_count == 0 ? 256 : pattern_count;  // the count is kept in 8 bits
  return facts;
}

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

}  // namespace host

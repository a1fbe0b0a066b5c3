/*
 * Plays one module from start to end inside a single call that sleeps whenever enough sound is
 * queued, which is when the page's handlers can ask for a pause or a stop. The file is read for
 * its facts, measured for length and loop, and only then loaded again for playing. Positions and
 * limits are counted in samples and become seconds only for display. A refusal or an unusable file
 * is shown on the page and returned as a status.
 */
#include "host/web/page_player.h"

#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/data_segment.h"
#include "host/base/exit_status.h"
#include "host/base/options.h"
#include "host/base/time_text.h"
#include "host/player/mod_info.h"
#include "host/player/module_song.h"
#include "host/web/page_view.h"
#include "music/sequencer.h"
#include "sound/mixer.h"

// clang-format off
EM_JS(void, js_module_header, (const char* title, const char* type, const char* song,
                               const char* samples), {
  TumkaPage.moduleHeader(UTF8ToString(title), UTF8ToString(type), UTF8ToString(song),
                         UTF8ToString(samples));
});
EM_JS(void, js_module_place, (const char* time, int pos, int positions, int row, bool paused), {
  TumkaPage.modulePlace(UTF8ToString(time), pos, positions, row, paused);
});
EM_JS(void, js_module_refused, (const char* line), { TumkaPage.moduleRefused(UTF8ToString(line)); });
// clang-format on

namespace host {

namespace {

constexpr uint64_t longest_play_s = longest_measured_s;  // a song whose end was not found
constexpr double queue_target_s = 0.25;  // as `tumka mod` keeps queued on the speakers
constexpr unsigned place_every_ms = 100;

void show_header(const ModuleFacts& module, const SongFacts& song, uint16_t rate_hz) {
  // The length is in samples, so dividing by the rate gives seconds: 1323000 at 22050 Hz is one
  // minute.
  const std::string length =
      song.length ? minutes_and_seconds(double(*song.length) / rate_hz) : "more than an hour";
  const std::string& type = module.type;
  const std::string layout = std::to_string(song.positions) + " positions, " +
                             std::to_string(song.patterns) + " patterns, " + length + " at " +
                             std::to_string(rate_hz) + " Hz";
  std::string samples;
  for (const SampleFacts& s : module.samples)
    if (!s.name.empty()) samples += std::to_string(s.number) + " " + s.name + "\n";
  js_module_header(module.title.c_str(), type.c_str(), layout.c_str(), samples.c_str());
}

// Mixes block after block onto the page's speakers, a quarter of a second ahead of them.
void play(LoadedModule& module, const SongFacts& song, uint16_t rate_hz) {
  const SongWatch& watch = module.watch();
  // One block is a 70th of a second, 315 samples at 22050 Hz; the buffer allocated next has to
  // hold exactly this many bytes.
  mix_samples = uint16_t(rate_hz / 70);
  const pc::FarPtr block = pc::farmalloc(mix_samples);
  // Both bounds are in samples, and an unknown length falls back to the longest play.
  const uint64_t limit =
      std::min(song.length.value_or(longest_play_s * rate_hz), longest_play_s * rate_hz);
  const std::string total = minutes_and_seconds(double(limit) / rate_hz);
  PageAudio speakers(rate_hz);
  PageRequests& asked = page_requests();
  std::vector<uint8_t> bytes;
  std::vector<int16_t> pcm;
  uint64_t done = 0;
  double shown_at = -1;
  bool paused = false;
  while (done < limit && !asked.stop) {
    asked.keys.clear();  // the show's keys mean nothing here
    if (asked.pause) {
      asked.pause = false;
      paused = !paused;
      speakers.pause(paused);
      // Backdates the last report, so that the page hears of the change without waiting out the
      // interval.
      shown_at = -1;
    }
    const double now = emscripten_get_now();
    if (now - shown_at >= place_every_ms) {
      const std::string time = minutes_and_seconds(double(done) / rate_hz) + " / " + total;
      js_module_place(time.c_str(), song_played_pos, song.positions, song_played_row, paused);
      shown_at = now;
    }
    // Sleeping is what lets the handlers run and the speakers drain. While paused nothing is
    // mixed, so the loop only looks for requests, and at a slower pace.
    if (paused || speakers.queued_seconds() > queue_target_s) {
      emscripten_sleep(paused ? 20 : 5);
      continue;
    }
    mix_out = block;
    mix_block();
    // The mixer fills whole blocks, but only samples before the end are kept: with blocks of 315
    // and a limit of 1000, the fourth starts at 945 and gives 55. The watch is asked after mixing,
    // since this block may be the one that reached the song's end.
    const uint64_t end = std::min({done + mix_samples, limit, watch.end_sample().value_or(limit)});
    bytes.resize(size_t(end - done));
    module.machine().memory.read(block.linear(), bytes.data(), bytes.size());
    pcm.clear();
    for (const uint8_t b : bytes) pcm.push_back(pcm_of_u8(b));
    speakers.queue(pcm);
    done = end;
    if (watch.end_sample() && done >= *watch.end_sample()) break;
  }
  while (speakers.queued_seconds() > 0 && !asked.stop) emscripten_sleep(20);
}

}  // namespace

int play_module_in_page(const std::string& path, uint16_t rate_hz) {
  // A stop or pause left over from an earlier run would otherwise act on this one.
  page_requests() = {};
  const std::string name = std::filesystem::path(path).filename().string();
  // Stands outside the try so that the refusal line can use whatever was read before the loader
  // refused.
  ModuleFacts facts;
  try {
    facts = module_facts(read_module_head(path));
    // What `tumka mod` refuses before anything plays, the page refuses too.
    if (!facts.unplayable.empty()) throw UsageError(path + ": " + facts.unplayable);
    const SongFacts song = measure_song(path, rate_hz, longest_measured_s * rate_hz);
    show_header(facts, song, rate_hz);
    SongWatch::Options once;  // one pass, ended where a song that loops goes round
    once.loop = song.loop;
    LoadedModule module(path, rate_hz, once);
    play(module, song, rate_hz);
  } catch (const ModuleRefused& e) {
    js_module_refused(refusal_line(name, e.reason, facts).c_str());
    return e.status;
  } catch (const UsageError& e) {  // not a module at all
    const std::string why = e.what();
    // Swaps a leading path for the bare file name, so "/x/a.mod: bad" is shown as "a.mod: bad"; a
    // message that starts otherwise stays as it is.
    js_module_refused((why.rfind(path, 0) == 0 ? name + why.substr(path.size()) : why).c_str());
    return exit_status::usage;
  }
  return exit_status::ok;
}

}  // namespace host

/*
 * Runs the show on a machine that calls back into ShowHost, which prints console text and supplies
 * keys. Scripted keys go in one at a time as the program polls or waits for a key, scheduled ones
 * when their frame comes. Endings travel as exceptions, which run_show turns into exit statuses.
 */
#include "host/show_host.h"

#include <cstdio>
#include <iostream>

#include "common/frame_pacing.h"
#include "host/cp437.h"
#include "pc/clib.h"
#include "show/show_main.h"

namespace host {

ShowHost::ShowHost(pc::Machine& machine, const RunOptions& options)
    : machine_(machine), options_(options), script_(options.scripted_keys.begin(),
                                                    options.scripted_keys.end()) {}

void ShowHost::console_write(std::string_view cp437) {
  const std::string text = cp437_to_utf8(cp437);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void ShowHost::frame(const pc::FrameInfo& info) {
  frames_seen_ = info.number + 1;
  for (const ScheduledKey& k : options_.keys_at)
    if (k.frame == info.number) machine_.bios.push_key(k.key.ascii, k.key.scan);
  // Frame numbers count from 0 here: with max_frames 10, the frame numbered 9 ends the run.
  if (options_.max_frames && info.number + 1 >= options_.max_frames) throw FrameLimitReached{};
}

bool ShowHost::type_scripted_key() {
  if (script_.empty()) return false;
  const Key k = script_.front();
  // A key the machine refuses stays at the front of the script and is offered again next time.
  if (!machine_.bios.push_key(k.ascii, k.scan)) return false;
  script_.pop_front();
  return true;
}

void ShowHost::key_polled() { type_scripted_key(); }

bool ShowHost::need_key() {
  if (type_scripted_key()) return true;
  // Headless, or nothing else to read from: let time pass until a scheduled key comes.
  for (const ScheduledKey& k : options_.keys_at) {
    // After frame 4 frames_seen_ is 5: a key due at 5 is still to come, one due at 4 has been
    // offered already.
    if (k.frame >= frames_seen_) {
      machine_.idle();
      return true;
    }
  }
  return false;
}

int run_show(const RunOptions& options) {
  pc::MachineConfig config;
  config.data_dir = options.data_dir;
  pc::Machine machine(config);
  ShowHost host(machine, options);
  machine.set_host(&host);
  try {
    return show::main();
  } catch (const pc::ProgramExit& e) {
    return e.status;
  } catch (const FrameLimitReached&) {
    return 0;
  } catch (const pc::NoMoreInput& e) {
    std::cerr << "tumka: " << e.what() << " (give keys with --keys or --key-at)\n";
    return 3;
  } catch (const FrameSignalLost&) {
    std::cerr << "tumka: no frame signal for 5 s of machine time: the sound interrupt stopped\n";
    return 4;
  }
}

}  // namespace host

#pragma once
// The front-end of a show run: feeds keys, writes console output to the terminal, and turns
// frames and sound into a window, a trace, pictures and a WAV file as asked.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/keys.h"
#include "pc/host_sink.h"
#include "pc/machine.h"

namespace host {

struct RunOptions {
  std::string data_dir = "assets";
  std::vector<Key> scripted_keys;
  std::vector<ScheduledKey> keys_at;
  bool headless = false;
  uint64_t max_frames = 0;  // 0: no limit
};

// Frames seen so far reached --max-frames: the run stops there with status 0.
struct FrameLimitReached {};

class ShowHost : public pc::HostSink {
 public:
  ShowHost(pc::Machine& machine, const RunOptions& options);

  void console_write(std::string_view cp437) override;
  void frame(const pc::FrameInfo& info) override;
  bool need_key() override;
  void key_polled() override;

 private:
  bool type_scripted_key();

  pc::Machine& machine_;
  RunOptions options_;
  std::deque<Key> script_;
  uint64_t frames_seen_ = 0;
};

// Runs the show on a fresh machine and returns the process exit status.
int run_show(const RunOptions& options);

}  // namespace host

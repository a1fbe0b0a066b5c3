#include "host/run/show_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/data_segment.h"
#include "common/frame_pacing.h"
#include "common/song_cues.h"
#include "host/base/cp437.h"
#include "host/base/exit_status.h"
#include "host/files/output_file.h"
#include "host/run/cpu_option.h"
#include "host/run/data_folder.h"
#include "host/terminal/stop_signals.h"
#include "host/terminal/terminal.h"
#include "music/sequencer.h"
#include "pc/clib.h"
#include "pc/cpu/cpu.h"
#include "show/show_main.h"

namespace host {

namespace {
// The running show's front-end, for the paths that end the process without unwinding.
ShowHost* running_host = nullptr;

// Behind real time by more than this, the pacing stops trying to catch up and starts afresh.
constexpr auto resync_after = std::chrono::milliseconds(250);
// With sound, the machine runs while less than this is queued on the audio device.
constexpr double audio_queue_target_s = 0.06;
}  // namespace

ShowHost::ShowHost(pc::Machine& machine, const RunOptions& options, RunRecorder* recorder,
                   std::unique_ptr<LiveView> view)
    : machine_(machine),
      options_(options),
      recorder_(recorder),
      script_(options.scripted_keys.begin(), options.scripted_keys.end()),
      view_(std::move(view)) {
  if (!options_.trace_path.empty()) trace_ = std::make_unique<TraceWriter>(options_.trace_path);
  if (!options_.frames_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.frames_dir, ec);
    if (ec) throw OutputError(options_.frames_dir, ec.message());
  }
  running_host = this;
  if (view_ || !options_.wav_path.empty())
    audio_ = std::make_unique<AudioOut>(options_.wav_path, view_ ? view_->open_audio() : nullptr);
  awaited_song_cue = {};
  awaited_frame_signal = {};
  // Read without charging machine time: this runs inside the sound interrupt.
  row_step_observer = [this] {
    const pc::Memory& memory = machine_.memory;
    cue_watch_.row_stepped({int16_t(memory.read16(song_pos.address())),
                            memory.read16(song_row.address()),
                            memory.read16(song_pattern.address()), song_played_pos});
  };
}

void ShowHost::dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) {
  if (audio_) audio_->dac_bytes(first, period, bytes);
  if (recorder_) recorder_->dac_bytes(first, period, bytes);
}

void ShowHost::console_write(std::string_view cp437) {
  std::string text = cp437_to_utf8(cp437);
  // A terminal in raw mode does not turn a line feed into a new line by itself.
  if (terminal_is_raw()) {
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = crlf;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if ((!written || std::fflush(stdout) != 0) && console_error_ == 0) console_error_ = errno;
}

ShowHost::~ShowHost() {
  if (running_host == this) running_host = nullptr;
  row_step_observer = nullptr;
}

bool ShowHost::wants_image(const pc::FrameInfo& info) const {
  return trace_ || !options_.frames_dir.empty() || view_ || recorder_ ||
         options_.screenshots.count(info.number);
}

void ShowHost::write_outputs(const pc::FrameInfo& info) {
  // Read without charging machine time: this runs inside the VGA's retrace event.
  const int16_t pos = int16_t(machine_.memory.read16(song_pos.address()));
  if (trace_) trace_->write(info, pos, frame_hash(image_));
  if (const auto shot = options_.screenshots.find(info.number); shot != options_.screenshots.end())
    write_frame_png(shot->second, image_);
  if (!options_.frames_dir.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.png",
                  static_cast<unsigned long long>(info.number));
    write_frame_png((std::filesystem::path(options_.frames_dir) / name).string(), image_,
                    PngEffort::quick);
  }
  if (recorder_)
    recorder_->frame(info, image_, {pos, uint16_t(machine_.memory.read16(song_row.address()))});
}

void ShowHost::frame(const pc::FrameInfo& info) {
  StopSignals::throw_if_requested();
  frames_seen_ = info.number + 1;
  for (const ScheduledKey& k : options_.keys_at)
    if (k.frame == info.number) type(k.key);
  if (wants_image(info)) {
    machine_.vga.render(image_);
    write_outputs(info);
  }
  if (audio_) audio_->flush(info.at);
  watch_song_cues();
  if (view_) {
    view_->present(info, image_);
    handle_view_input(view_->poll());
    type(view_->keys_now());
    pace(info.at);
  }
  watch_frame_signal(info.at);
  if (options_.max_frames && frames_seen_ >= options_.max_frames) throw FrameLimitReached{};
}

void ShowHost::watch_frame_signal(pc::Nanos now) const {
  constexpr pc::Nanos timeout = pc::Nanos(frame_signal_timeout_s) * 1000 * pc::ns_per_ms;
  if (awaited_frame_signal.waiting && now - awaited_frame_signal.since > timeout)
    throw FrameSignalLost{};
}

void ShowHost::handle_view_input(const ViewInput& input) {
  type(input.keys);
  if (input.screenshot) view_->save_picture();
  if (input.pause) pause_until_resumed();
}

// The machine and its sound stand still; the view still redraws, takes screenshots and
// closes. Keys for the show typed meanwhile are dropped.
void ShowHost::pause_until_resumed() {
  view_->set_paused(true);
  if (audio_) audio_->pause(true);
  for (;;) {
    StopSignals::throw_if_requested();
    const ViewInput input = view_->poll();
    if (input.screenshot) view_->save_picture();
    if (input.pause) break;
    view_->wait(std::chrono::milliseconds(10));
  }
  if (audio_) audio_->pause(false);
  view_->set_paused(false);
  pace_origin_at_ = -1;  // real time starts afresh from here
}

// The audio device plays in real time: keeping its queue near the target keeps the machine in
// step with it, and never lets the queue run dry while the machine keeps up.
void ShowHost::pace_to_audio() {
  while (audio_->queued_seconds() > audio_queue_target_s) view_->wait(std::chrono::milliseconds(1));
}

void ShowHost::pace(pc::Nanos at) {
  if (audio_ && audio_->has_device()) return pace_to_audio();
  const auto now = std::chrono::steady_clock::now();
  if (pace_origin_at_ < 0) {
    pace_origin_ = now;
    pace_origin_at_ = at;
    return;
  }
  const auto target = pace_origin_ + std::chrono::nanoseconds(at - pace_origin_at_);
  if (now < target) {
    view_->wait(target - now);
  } else if (now - target > resync_after) {
    pace_origin_ = now;
    pace_origin_at_ = at;
  }
}

// A show waiting for a position its song never plays is said once per cue. In a window the user
// can still quit; headless the run ends, unless a key to come could cut the scene short. It ends
// at the second frame running, so the last test of a scene a key has just ended is not taken
// for a wait.
void ShowHost::watch_song_cues() {
  std::string warning;
  const bool in_vain = cue_watch_.waits_in_vain(awaited_song_cue, warning);
  if (!warning.empty()) std::cerr << "tumka: " << warning << "\n";
  frames_waiting_in_vain_ = in_vain && !keys_to_come() ? frames_waiting_in_vain_ + 1 : 0;
  if (!view_ && frames_waiting_in_vain_ >= 2) throw SongNeverReachesCue{};
}

// Keys the show has not read yet: typed and waiting, scripted, or scheduled for a later frame.
bool ShowHost::keys_to_come() const {
  if (!script_.empty() || machine_.bios.key_waiting()) return true;
  for (const ScheduledKey& k : options_.keys_at)
    if (k.frame >= frames_seen_) return true;
  return false;
}

bool ShowHost::type_scripted_key() {
  if (script_.empty()) return false;
  if (!machine_.bios.push_key(script_.front().ascii, script_.front().scan)) return false;
  script_.pop_front();
  return true;
}

void ShowHost::key_polled() {
  type_scripted_key();
}

bool ShowHost::need_key() {
  StopSignals::throw_if_requested();
  if (type_scripted_key()) return true;
  if (!view_ && !keys_to_come()) return false;
  // Let machine time pass (paced in a view) until the user or the schedule types a key.
  if (view_) type(view_->keys_now());
  if (!machine_.bios.key_waiting()) machine_.idle();
  return true;
}

void ShowHost::file_refused(std::string_view path, std::string_view reason) {
  if (!refused_files_.insert(std::string(path)).second) return;
  std::cerr << "tumka: " << path << ": " << reason << "\n";
}

int ShowHost::outcome(int status) const {
  bool unreached = false;
  for (const auto& [frame, path] : options_.screenshots) {
    if (frame < frames_seen_) continue;
    std::cerr << "tumka: --screenshot " << frame << ":" << path << " not written: the run ended "
              << (frames_seen_ ? "after frame " + std::to_string(frames_seen_ - 1)
                               : std::string("before its first frame"))
              << "\n";
    unreached = true;
  }
  if (status != exit_status::ok) return status;
  if (!refused_files_.empty()) return exit_status::data_file_refused;
  if (unreached) return exit_status::screenshot_not_reached;
  return exit_status::ok;
}

bool ShowHost::finish_outputs() {
  bool whole = true;
  const auto finish = [&whole](auto& output) {
    try {
      if (output) output->finish();
    } catch (const OutputError& e) {
      std::cerr << "tumka: " << e.what() << "\n";
      whole = false;
    }
  };
  finish(trace_);
  finish(audio_);
  // The console's text is what a headless run makes (a view shows it, a recording films it):
  // there, losing it is a failed output too.
  if (console_error_ != 0 && !view_ && !recorder_) {
    std::cerr << "tumka: " << OutputError("standard output", std::strerror(console_error_)).what()
              << "\n";
    whole = false;
  }
  return whole;
}

void ShowHost::drop_cut_short_outputs() {
  const auto not_kept = [](const std::string& path) {
    std::cerr << "tumka: " << path << " not kept: the run stopped before its end\n";
  };
  if (trace_ && trace_->is_open()) not_kept(options_.trace_path);
  if (audio_ && audio_->wav_open()) not_kept(options_.wav_path);
  trace_.reset();
  audio_.reset();
}

void finish_running_show_outputs() {
  if (running_host) running_host->finish_outputs();
}

namespace {

// The show from its start to wherever it ends, as the process exit status.
int run_program() {
  try {
    return show::main();
  } catch (...) {
    return exit_status_of_current_exception();
  }
}

}  // namespace

// However the show ends, the outputs still open are finished with what the run made, but for a
// run an output failed in: there the trace and the WAV would stop short, and are dropped.
int run_show(const RunOptions& options, RunRecorder* recorder, const ViewMaker& make_view) {
  const std::filesystem::path data =
      options.data_dir.empty() ? default_data_folder() : std::filesystem::path(options.data_dir);
  if (const auto missing = missing_data_file(data)) {
    std::cerr << "tumka: " << *missing << " (see --data)\n";
    return exit_status::usage;
  }
  for (const std::string& warning : data_file_warnings(data))
    std::cerr << "tumka: " << warning << "\n";
  StopSignals stop_signals;
  pc::MachineConfig config;
  config.data_dir = data;
  config.engine = chosen_engine();
  pc::Machine machine(config);
  pc::MachineBinding bound(machine);
  note_engine(machine);
  try {
    ShowHost host(machine, options, recorder, make_view ? make_view(machine) : nullptr);
    machine.set_host(&host);
    show::load_program();
    const int status = host.outcome(run_program());
    if (status == exit_status::output_failed) {
      host.drop_cut_short_outputs();
      return status;
    }
    return host.finish_outputs() ? status : exit_status::output_failed;
  } catch (...) {  // the view or an output could not be opened
    return exit_status_of_current_exception();
  }
}

}  // namespace host

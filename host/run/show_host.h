#pragma once
// The front-end of a show run: feeds keys, writes console output to standard output, and turns
// frames and sound into a view (a window, a page), a trace, pictures and a WAV file as asked.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/base/keys.h"
#include "host/frames/frame_output.h"
#include "host/run/audio_out.h"
#include "host/run/cue_watch.h"
#include "host/run/live_view.h"
#include "host/run/outcome.h"
#include "pc/host_sink.h"
#include "pc/machine.h"

namespace host {

struct RunOptions {
  std::string data_dir;  // empty: default_data_folder()
  std::vector<Key> scripted_keys;
  std::vector<ScheduledKey> keys_at;
  bool headless = false;    // no view: the command line makes none (see run_show)
  uint64_t max_frames = 0;  // 0: no limit
  std::string trace_path;
  std::map<uint64_t, std::string> screenshots;  // frame number -> PNG path
  std::string frames_dir;
  int scale = 2;  // the window's
  bool fullscreen = false;
  std::string wav_path;  // what the card played, 48000 Hz 16-bit mono
};

// Where the song is when a frame ends.
struct SongPlace {
  int16_t pos;
  uint16_t row;
};

// Takes every frame and every DAC byte as the run makes them (the video recorder).
class RunRecorder {
 public:
  virtual ~RunRecorder() = default;
  virtual void frame(const pc::FrameInfo& info, const pc::FrameImage& image, SongPlace song) = 0;
  virtual void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) = 0;
};

class ShowHost : public pc::HostSink {
 public:
  // Without a view the run is headless: nothing waits for the wall clock, so a run is a pure
  // function of its inputs.
  ShowHost(pc::Machine& machine, const RunOptions& options, RunRecorder* recorder = nullptr,
           std::unique_ptr<LiveView> view = nullptr);
  ~ShowHost() override;
  ShowHost(const ShowHost&) = delete;
  ShowHost& operator=(const ShowHost&) = delete;

  void console_write(std::string_view cp437) override;
  void frame(const pc::FrameInfo& info) override;
  bool need_key() override;
  void key_polled() override;
  // The card's sound is heard when it goes to a WAV file, a device or a recorder.
  bool hears_dac() const override { return audio_ || recorder_; }
  void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) override;
  void file_refused(std::string_view path, std::string_view reason) override;

  // The exit status of a run that ended with `status`: a run that would end well ends with the
  // status of what went wrong on the way (a data file refused, a screenshot never reached).
  // Says on standard error which screenshots were not written.
  int outcome(int status) const;
  // Finishes the trace and the WAV file; each one that cannot be written whole, and standard
  // output when a headless run's console text could not be written there, is reported on
  // standard error. False when any failed.
  bool finish_outputs();
  // After an output failed during the run: the trace and the WAV file stop short of the run's
  // end, so they are dropped too (nothing appears under their names), each named on standard
  // error. Pictures already written are whole and stay.
  void drop_cut_short_outputs();

 private:
  bool type_scripted_key();
  bool keys_to_come() const;
  void watch_song_cues();
  void watch_frame_signal(pc::Nanos now) const;
  void type(const Key& k) { machine_.bios.push_key(k.ascii, k.scan); }
  void type(const std::vector<Key>& keys) {
    for (const Key& k : keys) type(k);
  }
  bool wants_image(const pc::FrameInfo& info) const;
  void write_outputs(const pc::FrameInfo& info);
  void handle_view_input(const ViewInput& input);
  void pause_until_resumed();
  void pace(pc::Nanos at);
  void pace_to_audio();

  pc::Machine& machine_;
  RunOptions options_;
  RunRecorder* recorder_;
  std::deque<Key> script_;
  uint64_t frames_seen_ = 0;
  std::set<std::string, std::less<>> refused_files_;
  int console_error_ = 0;  // errno of the first console text standard output refused
  pc::FrameImage image_;
  CueWatch cue_watch_;
  int frames_waiting_in_vain_ = 0;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<LiveView> view_;
  std::unique_ptr<AudioOut> audio_;
  // Real time that matches virtual time `pace_origin_at_` while paced.
  std::chrono::steady_clock::time_point pace_origin_;
  pc::Nanos pace_origin_at_ = -1;
};

// Finishes the outputs of the show running now (the trace, the WAV file), for a path that ends
// the process without unwinding (the window's display lost).
void finish_running_show_outputs();

// Makes the view a run is watched on, once its machine is there.
using ViewMaker = std::function<std::unique_ptr<LiveView>(pc::Machine&)>;

// Runs the show on a fresh machine and returns the process exit status: headless, or on the
// view `make_view` makes. An output file that cannot be written stops the run (status 7);
// pictures already written stay.
int run_show(const RunOptions& options, RunRecorder* recorder = nullptr,
             const ViewMaker& make_view = nullptr);

}  // namespace host

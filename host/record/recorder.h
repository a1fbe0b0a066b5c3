#pragma once
// The show recorded as a video file: the machine's frames and the card's sound go to a scaling
// and an encoding thread while the machine produces the next frames. The video starts with the
// first frame it is given, frame n of the video lasting one frame of the VGA's own clock, and the
// sound starts at that frame's first dot, so picture and sound keep the machine's timing exactly.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/frames/frame_scaler.h"
#include "host/record/video_encoder.h"
#include "host/record/work_queue.h"
#include "host/run/audio_out.h"
#include "host/run/show_host.h"
#include "host/terminal/progress.h"

namespace host {

// A recording that failed on the encoders' side (an encoder that cannot be loaded or opened,
// one that refused a frame): "cannot record PATH: REASON", an output lost like any other.
class RecordingError : public OutputError {
 public:
  RecordingError(const std::string& path, const std::string& reason)
      : OutputError("cannot record " + path + ": " + reason) {}
};

struct RecordSettings {
  std::string path;  // the file asked for
  VideoSettings video;
  uint64_t max_frames = 0;  // the run's --max-frames, for the progress estimate (0: none)
};

struct RecordingSummary {
  uint64_t frames = 0;
  double seconds = 0;  // of video
  uintmax_t bytes = 0;
};

class Recorder : public RunRecorder {
 public:
  // Opens the output under a temporary name and starts the scaling and encoding threads; throws
  // OutputError when the file cannot be opened, RecordingError when an encoder cannot.
  Recorder(const RecordSettings& settings, Progress& progress);
  // Without a finish() the work stops and nothing is left under the name asked for.
  ~Recorder() override = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // On the machine's thread. Ends the run by throwing what the scaling or encoding thread threw
  // (OutputError when the file cannot be written, RecordingError for the encoders' own failures).
  void frame(const pc::FrameInfo& info, const pc::FrameImage& image, SongPlace song) override;
  void dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) override {
    sound_.dac_bytes(first, period, bytes);
  }

  // After a complete run: the rest of the sound, the encoders drained, the file under its name.
  // Throws Stopped, and writes nothing, when a stop was asked for meanwhile.
  RecordingSummary finish();

 private:
  enum class JobKind { picture, repeat, end };
  // A frame for the scaling thread: the image (a picture), or the last one again (a repeat).
  struct FrameJob {
    JobKind kind;
    std::shared_ptr<const pc::FrameImage> image;
    std::vector<int16_t> sound;  // what sounded up to this frame's end, since the last job
  };
  // The same frame for the encoding thread, scaled.
  struct EncodeJob {
    JobKind kind;
    Picture picture;
    std::vector<int16_t> sound;
  };

  std::vector<int16_t> sound_until(pc::Nanos t);
  void scale(FrameJob& job);
  void encode(EncodeJob& job);
  // What either thread threw, if one did.
  void rethrow_failure();
  // Runs `work`, turning an encoder's own failure into the recording's RecordingError.
  template <typename Work>
  auto as_recording(Work work) -> decltype(work());

  RecordSettings settings_;
  Progress& progress_;
  OutputFile file_;
  std::unique_ptr<VideoEncoder> encoder_;
  FrameScaler scaler_;

  // The sound: output sample i of the resampler falls at i / 48000 s of machine time; the video's
  // sound starts at sample first_sample_.
  DacResampler sound_{VideoEncoder::audio_rate_hz};
  uint64_t samples_rendered_ = 0, first_sample_ = 0;
  uint64_t first_frame_ = 0, frames_given_ = 0;
  std::shared_ptr<const pc::FrameImage> previous_;  // the last frame that changed
  std::atomic<uint64_t> frames_encoded_{0};

  // The scaling stage feeds the encoding stage, so it goes first.
  WorkQueue<EncodeJob> encoding_;
  WorkQueue<FrameJob> scaling_;
};

}  // namespace host

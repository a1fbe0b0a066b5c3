#include "host/record/recorder.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "host/terminal/stop_signals.h"
#include "show/show_main.h"

namespace host {

namespace {

// Frames queued for each thread at most: enough to ride out an expensive frame.
constexpr size_t queue_depth = 8;
constexpr int rows_per_position = 64;  // a module pattern's rows
constexpr pc::Nanos ns_per_s = 1'000'000'000;

// The output sample of `rate` at or after time t.
uint64_t sample_at_or_after(pc::Nanos t, int rate) {
  return uint64_t((t * rate + ns_per_s - 1) / ns_per_s);
}

// How far the show has come: by the song, which ends it, or by --max-frames if that comes first.
double show_fraction(SongPlace song, uint64_t frames, uint64_t max_frames) {
  const double positions = show::final_position + 1;
  const int row = std::clamp(int(song.row), 0, rows_per_position - 1);
  const double by_song = std::max(0.0, (song.pos + row / double(rows_per_position)) / positions);
  return max_frames ? std::max(by_song, double(frames) / double(max_frames)) : by_song;
}

bool same_picture(const pc::FrameImage& a, const pc::FrameImage& b) {
  return a.width == b.width && a.palette == b.palette && a.pixels == b.pixels;
}

// The video's frame rate is the VGA's: its dot clock over the dots of a frame, as a fraction.
RecordSettings at_vga_frame_rate(RecordSettings s) {
  constexpr int64_t dots = int64_t(pc::Vga::dots_per_line) * pc::Vga::lines_per_frame;
  constexpr int64_t common = std::gcd(pc::Vga::dot_clock_hz, dots);
  s.video.frame_rate_num = int(pc::Vga::dot_clock_hz / common);
  s.video.frame_rate_den = int(dots / common);
  return s;
}

}  // namespace

template <typename Work>
auto Recorder::as_recording(Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const OutputError&) {
    throw;
  } catch (const std::exception& e) {
    throw RecordingError(settings_.path, e.what());
  }
}

Recorder::Recorder(const RecordSettings& settings, Progress& progress)
    : settings_(at_vga_frame_rate(settings)),
      progress_(progress),
      file_(settings.path),
      encoder_(as_recording([this] { return open_video_encoder(file_, settings_.video); })),
      scaler_(settings_.video.width, settings_.video.height),
      encoding_(queue_depth, [this](EncodeJob& job) { encode(job); }),
      scaling_(queue_depth, [this](FrameJob& job) { scale(job); }) {}

std::vector<int16_t> Recorder::sound_until(pc::Nanos t) {
  std::vector<int16_t> samples;
  sound_.render_until(t, samples);
  const uint64_t before = samples_rendered_;
  samples_rendered_ += samples.size();
  // Samples before the video's first frame are not part of it.
  const uint64_t early = first_sample_ - std::min(first_sample_, before);
  samples.erase(samples.begin(),
                samples.begin() + ptrdiff_t(std::min<uint64_t>(early, samples.size())));
  return samples;
}

void Recorder::frame(const pc::FrameInfo& info, const pc::FrameImage& image, SongPlace song) {
  rethrow_failure();
  if (frames_given_ == 0) {
    first_frame_ = info.number;
    first_sample_ =
        sample_at_or_after(pc::Vga::frame_start(info.number), VideoEncoder::audio_rate_hz);
  }
  ++frames_given_;
  // A frame like the last one costs the encoder little and needs no scaling.
  if (previous_ && same_picture(image, *previous_)) {
    scaling_.push(FrameJob{JobKind::repeat, nullptr, sound_until(info.at)});
  } else {
    previous_ = std::make_shared<const pc::FrameImage>(image);
    scaling_.push(FrameJob{JobKind::picture, previous_, sound_until(info.at)});
  }
  if (!progress_.due()) return;
  const uint64_t done = frames_encoded_;
  std::error_code no_size;  // a device written in place has none
  progress_.update(show_fraction(song, info.number + 1, settings_.max_frames), done,
                   double(done) * settings_.video.frame_rate_den / settings_.video.frame_rate_num,
                   std::filesystem::file_size(file_.write_path(), no_size));
}

void Recorder::scale(FrameJob& job) {
  EncodeJob out{job.kind, {}, std::move(job.sound)};
  if (job.kind == JobKind::picture) {
    out.picture = encoder_->new_picture();
    scaler_.scale(*job.image, out.picture.planes());
  }
  encoding_.push(std::move(out));
}

void Recorder::encode(EncodeJob& job) {
  encoder_->write_audio(job.sound.data(), job.sound.size());
  switch (job.kind) {
    case JobKind::picture:
      encoder_->write_picture(std::move(job.picture));
      break;
    case JobKind::repeat:
      encoder_->repeat_picture();
      break;
    case JobKind::end:
      return encoder_->finish();
  }
  ++frames_encoded_;
}

void Recorder::rethrow_failure() {
  as_recording([this] {
    scaling_.rethrow_failure();
    encoding_.rethrow_failure();
  });
}

RecordingSummary Recorder::finish() {
  // The sound to the end of the last frame.
  const pc::Nanos end = pc::Vga::frame_start(first_frame_ + frames_given_);
  scaling_.push(FrameJob{JobKind::end, nullptr, sound_until(end - 1)});
  as_recording([this] {
    scaling_.finish();
    encoding_.finish();
  });
  StopSignals::throw_if_requested();
  std::error_code no_size;  // a device written in place has none
  const uintmax_t bytes = std::filesystem::file_size(file_.write_path(), no_size);
  file_.commit();
  const double seconds =
      double(frames_given_) * settings_.video.frame_rate_den / settings_.video.frame_rate_num;
  return {frames_given_, seconds, bytes};
}

}  // namespace host

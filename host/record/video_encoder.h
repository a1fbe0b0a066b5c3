#pragma once
// A video file: H.264 and AAC in MP4 or Matroska, VP9 and Opus in WebM. Pictures come at a
// constant frame rate, sound as 48000 Hz 16-bit mono; the first picture and the first sample
// start together. One thread drives an encoder; the video encoder runs on threads of its own.
// The encoder is FFmpeg's, in a module of its own (host/ffmpeg_encoder.cpp) that is loaded
// only when a file is recorded: FFmpeg's libraries would otherwise load at every start.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/files/output_file.h"
#include "host/frames/frame_scaler.h"

namespace host {

enum class Container { mp4, mkv, webm };

// The container for a file name's extension (any case): .mp4, .mkv, .webm.
std::optional<Container> container_for(const std::string& path);

struct VideoSettings {
  Container container = Container::mp4;
  int width = 960, height = 720;
  int quality = 50;  // 0 (smallest) to 100 (best)
  // Frames per second as an exact fraction.
  int frame_rate_num = 70, frame_rate_den = 1;
};

// A picture of the video's size and format, filled on any thread and then written.
class Picture {
 public:
  // The encoder's own picture buffer.
  class Frame {
   public:
    virtual ~Frame() = default;
    virtual Yuv420Planes planes() const = 0;
  };

  Picture() = default;
  explicit Picture(std::unique_ptr<Frame> frame) : frame_(std::move(frame)) {}
  Yuv420Planes planes() const { return frame_->planes(); }
  Frame* frame() const { return frame_.get(); }

 private:
  std::unique_ptr<Frame> frame_;
};

class VideoEncoder {
 public:
  static constexpr int audio_rate_hz = 48000;

  virtual ~VideoEncoder() = default;
  // A new picture to fill; may be called from any thread.
  virtual Picture new_picture() const = 0;
  // The next frame: a filled picture, or the one before again.
  virtual void write_picture(Picture picture) = 0;
  virtual void repeat_picture() = 0;
  virtual void write_audio(const int16_t* samples, size_t count) = 0;
  // Drains the encoders and completes the file. Nothing may be written afterwards.
  virtual void finish() = 0;
  virtual uint64_t pictures_written() const = 0;
};

// An encoder writing at `file`'s write_path(), starting with the header. A failed write throws
// OutputError naming the file; an encoder that cannot start, or a module that cannot be
// loaded, std::runtime_error.
std::unique_ptr<VideoEncoder> open_video_encoder(const OutputFile& file,
                                                 const VideoSettings& settings);

// The module's one entry: the encoder for `write_path`, named `shown_path` in messages.
using OpenVideoEncoder = VideoEncoder* (*)(const std::string& write_path,
                                           const std::string& shown_path,
                                           const VideoSettings& settings);
inline constexpr const char* video_module_entry = "tumka_open_video_encoder";

}  // namespace host

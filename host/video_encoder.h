#pragma once
// A video file through FFmpeg's libraries: H.264 (x264) and AAC in MP4 or Matroska, VP9 and
// Opus in WebM. Pictures come at a constant frame rate, sound as 48000 Hz 16-bit mono; the
// first picture and the first sample start together. One thread drives an object of this class;
// the video encoder runs on threads of its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/frame_scaler.h"
#include "host/output_file.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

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
  Picture() = default;
  ~Picture();
  Picture(Picture&& other) noexcept : frame_(other.frame_) { other.frame_ = nullptr; }
  Picture& operator=(Picture&& other) noexcept;
  Yuv420Planes planes() const;

 private:
  friend class VideoEncoder;
  AVFrame* frame_ = nullptr;
};

class VideoEncoder {
 public:
  static constexpr int audio_rate_hz = 48000;

  // Writes at `file`'s write_path(), starting with the header. A failed write throws
  // OutputError naming the file; an encoder that cannot start, std::runtime_error.
  VideoEncoder(const OutputFile& file, const VideoSettings& settings);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // A new picture to fill; may be called from any thread.
  Picture new_picture() const;
  // The next frame: a filled picture, or the one before again.
  void write_picture(Picture picture);
  void repeat_picture();
  void write_audio(const int16_t* samples, size_t count);
  // Drains the encoders and completes the file. Nothing may be written afterwards.
  void finish();

  uint64_t pictures_written() const { return next_video_pts_; }

 private:
  void release();
  void check_write(int code) const;
  void open_video(const VideoSettings& settings);
  void open_audio(Container container);
  void send_audio_frame(int samples);
  void send_picture();
  // Sends a frame (null: the end) to an encoder and writes the packets that come out.
  void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);

  std::string shown_path_;  // the file's name in messages
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  AVFrame* last_picture_ = nullptr;
  AVFrame* audio_frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  std::unique_ptr<int16_t[]> pending_audio_;  // samples short of a whole audio frame
  int frame_samples_ = 0;                     // samples per audio frame
  int pending_count_ = 0;
  int64_t next_video_pts_ = 0;
  int64_t next_audio_pts_ = 0;
  bool opened_file_ = false;
};

}  // namespace host

// FFmpeg's encoders and muxers behind VideoEncoder, built as the module that `tumka record`
// loads: the one place that links FFmpeg's libraries.
#include "host/record/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace host {

namespace {

// av_strerror writes a generic text for a code it does not know, so the result can be shown either
// way.
std::string av_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Only negative codes are failures in FFmpeg: a success may return a positive number, as
// swr_convert does with its count of samples.
void check(int code, const std::string& what) {
  if (code < 0) throw std::runtime_error(what + ": " + av_error(code));
}

// What one container needs: FFmpeg's names for its muxer and encoders, and the scale and rate that
// go with them.
struct Codecs {
  const char* muxer;
  const char* video;
  const char* audio;
  int worst_q;  // the encoder's quantiser (x264) or quality level (VP9): 0 best to this
  int audio_bit_rate;
};

Codecs codecs_for(Container c) {
  switch (c) {
    case Container::mp4:
      return {"mp4", "libx264", "aac", 51, 128000};
    case Container::mkv:
      return {"matroska", "libx264", "aac", 51, 128000};
    case Container::webm:
      return {"webm", "libvpx-vp9", "libopus", 63, 96000};
  }
  // Reached only by a value outside the enumerators above.
  throw std::logic_error("internal: unknown container");
}

// An FFmpeg build may come without the external encoders, such as libx264, so a missing one is
// reported by name.
const AVCodec* find_encoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) throw std::runtime_error(std::string("FFmpeg has no ") + name + " encoder");
  return codec;
}

// The encoders' speed settings: the fastest that still makes a file that plays everywhere. The
// quality is constant: x264 at a fixed quantiser, which also spares it the rate control's
// analysis of every frame; VP9 at a constant quality level.
void set_video_options(AVCodecContext* c, Container container, int q) {
  if (container == Container::webm) {
    // libvpx takes crf as a constant quality only when the bit rate is 0; otherwise the rate acts
    // as a cap.
    c->bit_rate = 0;
    av_opt_set_int(c->priv_data, "crf", q, 0);
    av_opt_set(c->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
    av_opt_set_int(c->priv_data, "row-mt", 1, 0);
    av_opt_set_int(c->priv_data, "tile-columns", 2, 0);
  } else {
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    av_opt_set_int(c->priv_data, "qp", q, 0);
  }
}

// A picture whose pixels live in an AVFrame. The caller fills it through planes(), and
// write_picture() then moves the buffers out, after which the frame is empty.
class FfmpegPicture final : public Picture::Frame {
 public:
  // This allocates the frame's fields only; new_picture() attaches the pixel buffers.
  FfmpegPicture() : frame(av_frame_alloc()) {
    if (!frame) throw std::runtime_error("out of memory");
  }
  ~FfmpegPicture() override { av_frame_free(&frame); }
  FfmpegPicture(const FfmpegPicture&) = delete;
  FfmpegPicture& operator=(const FfmpegPicture&) = delete;

  // The pointers lead into the frame's own buffers and hold only while it keeps them. A stride may
  // be larger than the width of its plane, as FFmpeg pads rows for alignment.
  Yuv420Planes planes() const override {
    Yuv420Planes planes{};
    for (int p = 0; p < 3; ++p) {
      planes.data[p] = frame->data[p];
      planes.stride[p] = frame->linesize[p];
    }
    return planes;
  }

  AVFrame* frame;
};

// Encodes pictures and mono 16-bit sound and muxes them into one file. Pictures go to the encoder
// one by one, while sound is gathered into frames of the size its encoder wants; encode() takes
// both on to the muxer. Time comes only from counting pictures and samples, so the caller keeps
// sound and picture together by the amounts it writes. finish() must come last and once: without
// it the file lacks the held-back packets and its trailer.
class FfmpegEncoder final : public VideoEncoder {
 public:
  FfmpegEncoder(const std::string& write_path, const std::string& shown_path,
                const VideoSettings& settings);
  ~FfmpegEncoder() override;
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  Picture new_picture() const override;
  void write_picture(Picture picture) override;
  void repeat_picture() override;
  void write_audio(const int16_t* samples, size_t count) override;
  void finish() override;
  // Repeated pictures count too, since each one sent takes the next number.
  uint64_t pictures_written() const override { return uint64_t(next_video_pts_); }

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
  // Keeps the buffers of the latest picture for repeat_picture(); empty until the first one is
  // written.
  AVFrame* last_picture_ = nullptr;
  AVFrame* audio_frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  std::unique_ptr<int16_t[]> pending_audio_;  // samples short of a whole audio frame
  int frame_samples_ = 0;                     // samples per audio frame
  int pending_count_ = 0;
  // In units of one picture, the video encoder's time base; the audio count below is in samples.
  int64_t next_video_pts_ = 0;
  int64_t next_audio_pts_ = 0;
  // Whether release() still has a file to close.
  bool opened_file_ = false;
};

// For failures of the output file itself, which throw OutputError under the name the user knows;
// check() serves the rest.
void FfmpegEncoder::check_write(int code) const {
  if (code < 0) throw OutputError(shown_path_, av_error(code));
}

FfmpegEncoder::FfmpegEncoder(const std::string& path, const std::string& shown_path,
                             const VideoSettings& settings)
    : shown_path_(shown_path) {
  av_log_set_level(AV_LOG_ERROR);
  const Codecs codecs = codecs_for(settings.container);
  check(avformat_alloc_output_context2(&format_, nullptr, codecs.muxer, path.c_str()),
        "cannot make a " + std::string(codecs.muxer) + " file");
  // A constructor that throws gets no destructor call, so what has been allocated so far is
  // released here.
  try {
    packet_ = av_packet_alloc();
    if (!packet_) throw std::runtime_error("out of memory");
    open_video(settings);
    open_audio(settings.container);
    // Opened after the encoders, so that a missing encoder fails before any file is made. The
    // header comes after both, because it describes the streams they set up.
    check_write(avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE));
    opened_file_ = true;
    AVDictionary* options = nullptr;
    // The index first, so that a browser can play the file while it loads.
    if (settings.container == Container::mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    const int status = avformat_write_header(format_, &options);
    // Freed before the status is checked, as the check may throw.
    av_dict_free(&options);
    check_write(status);
  } catch (...) {
    release();
    throw;
  }
}

FfmpegEncoder::~FfmpegEncoder() {
  release();
}

// Works from any stage of construction, because these FFmpeg calls accept null. It writes no
// trailer, so dropping an encoder before finish() leaves an incomplete file. The streams belong to
// format_ and go with it.
void FfmpegEncoder::release() {
  if (opened_file_) avio_closep(&format_->pb);
  opened_file_ = false;
  swr_free(&resampler_);
  av_frame_free(&last_picture_);
  av_frame_free(&audio_frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_free_context(format_);
  format_ = nullptr;
}

void FfmpegEncoder::open_video(const VideoSettings& s) {
  const Codecs codecs = codecs_for(s.container);
  const AVCodec* codec = find_encoder(codecs.video);
  video_ = avcodec_alloc_context3(codec);
  if (!video_) throw std::runtime_error("out of memory");
  video_->width = s.width;
  video_->height = s.height;
  video_->pix_fmt = AV_PIX_FMT_YUV420P;
  video_->framerate = AVRational{s.frame_rate_num, s.frame_rate_den};
  // One tick is one picture: at a rate of 30/1 the time base is 1/30, and picture 45 is shown at
  // 1.5 s.
  video_->time_base = av_inv_q(video_->framerate);
  // As many threads as the processors this process may use: x264 picks its own number from
  // them, libvpx needs it given.
  video_->thread_count = s.container == Container::webm ? av_cpu_count() : 0;
  // These fields only label the pixels. Nothing here converts them, so whoever fills the planes
  // must supply limited-range BT.709 with chroma sited at the centre of each 2x2 block.
  video_->color_range = AVCOL_RANGE_MPEG;
  video_->colorspace = AVCOL_SPC_BT709;
  video_->color_primaries = AVCOL_PRI_BT709;
  video_->color_trc = AVCOL_TRC_BT709;
  video_->chroma_sample_location = AVCHROMA_LOC_CENTER;
  // Such containers store the codec's headers once for the whole file. The flag must be set before
  // the encoder is opened, which is when it produces them.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Turns quality round and onto the encoder's scale: 100 gives 0 and 0 gives the worst value,
  // while 50 gives 25.5, rounded to 26, for x264 and 31.5, rounded to 32, for VP9.
  const int q = int(std::lround(codecs.worst_q * (100 - s.quality) / 100.0));
  set_video_options(video_, s.container, q);
  check(avcodec_open2(video_, codec, nullptr), std::string("cannot start ") + codecs.video);

  video_stream_ = avformat_new_stream(format_, nullptr);
  if (!video_stream_) throw std::runtime_error("out of memory");
  // Copied after the encoder is opened, so that the stream also gets the headers made there.
  check(avcodec_parameters_from_context(video_stream_->codecpar, video_), "video stream");
  // A wish only: the muxer may choose another time base when the header is written, which is why
  // encode() rescales.
  video_stream_->time_base = video_->time_base;
  video_stream_->avg_frame_rate = video_->framerate;
  video_stream_->r_frame_rate = video_->framerate;

  last_picture_ = av_frame_alloc();
  if (!last_picture_) throw std::runtime_error("out of memory");
}

void FfmpegEncoder::open_audio(Container container) {
  const Codecs codecs = codecs_for(container);
  const AVCodec* codec = find_encoder(codecs.audio);
  audio_ = avcodec_alloc_context3(codec);
  if (!audio_) throw std::runtime_error("out of memory");
  // Takes the first format the encoder lists; the resampler below converts the 16-bit input to it.
  audio_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  audio_->sample_rate = audio_rate_hz;
  av_channel_layout_default(&audio_->ch_layout, 1);
  audio_->bit_rate = codecs.audio_bit_rate;
  audio_->time_base = AVRational{1, audio_rate_hz};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // FFmpeg's AAC encoder searches long for the best coding by default; the fast coder is
  // plenty for the card's 8-bit sound.
  if (container != Container::webm) av_opt_set(audio_->priv_data, "aac_coder", "fast", 0);
  check(avcodec_open2(audio_, codec, nullptr), std::string("cannot start ") + codecs.audio);

  audio_stream_ = avformat_new_stream(format_, nullptr);
  if (!audio_stream_) throw std::runtime_error("out of memory");
  check(avcodec_parameters_from_context(audio_stream_->codecpar, audio_), "audio stream");
  audio_stream_->time_base = audio_->time_base;

  // A frame size of 0 means the encoder takes frames of any length, and 1024 samples are then
  // used.
  frame_samples_ = audio_->frame_size > 0 ? audio_->frame_size : 1024;
  const int frame_samples = frame_samples_;
  audio_frame_ = av_frame_alloc();
  if (!audio_frame_) throw std::runtime_error("out of memory");
  audio_frame_->format = audio_->sample_fmt;
  audio_frame_->sample_rate = audio_rate_hz;
  audio_frame_->nb_samples = frame_samples;
  check(av_channel_layout_copy(&audio_frame_->ch_layout, &audio_->ch_layout), "audio layout");
  // Sizes the buffers from the format, layout and sample count set above, so it must follow them.
  check(av_frame_get_buffer(audio_frame_, 0), "audio buffer");
  pending_audio_ = std::make_unique<int16_t[]>(size_t(frame_samples));

  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  // Both sides run at the same rate, so only the sample format and layout are converted, and a
  // frame of samples in gives a frame out.
  check(swr_alloc_set_opts2(&resampler_, &audio_->ch_layout, audio_->sample_fmt, audio_rate_hz,
                            &mono, AV_SAMPLE_FMT_S16, audio_rate_hz, 0, nullptr),
        "audio conversion");
  check(swr_init(resampler_), "audio conversion");
}

// Gives the caller a picture with buffers of the video's size and format to fill. The three fields
// must be set first, since the allocation is computed from them.
Picture FfmpegEncoder::new_picture() const {
  auto picture = std::make_unique<FfmpegPicture>();
  picture->frame->format = video_->pix_fmt;
  picture->frame->width = video_->width;
  picture->frame->height = video_->height;
  check(av_frame_get_buffer(picture->frame, 0), "picture buffer");
  return Picture(std::move(picture));
}

void FfmpegEncoder::write_picture(Picture picture) {
  // Moving a reference overwrites the target without freeing it, so the previous picture must be
  // let go first.
  av_frame_unref(last_picture_);
  // Takes over the buffers without copying pixels. The cast needs a picture that came from
  // new_picture().
  av_frame_move_ref(last_picture_, static_cast<FfmpegPicture*>(picture.frame())->frame);
  send_picture();
}

// The last picture's buffers stay as they were: the encoder only reads them.
void FfmpegEncoder::repeat_picture() {
  if (!last_picture_->buf[0]) throw std::logic_error("internal: no picture to repeat");
  send_picture();
}

void FfmpegEncoder::send_picture() {
  // Each sending gets a new time, a repeat included, as the encoder needs times that increase.
  last_picture_->pts = next_video_pts_++;
  encode(video_, video_stream_, last_picture_);
}

// Cuts input of any length into whole audio frames and keeps the rest for the next call. With
// frames of 1024, a first call of 1600 samples sends one frame and keeps 576; a second takes 448
// to fill that frame, sends another 1024 and keeps 128.
void FfmpegEncoder::write_audio(const int16_t* samples, size_t count) {
  const int frame_samples = frame_samples_;
  while (count > 0) {
    const int take = int(std::min<size_t>(count, size_t(frame_samples - pending_count_)));
    std::copy(samples, samples + take, pending_audio_.get() + pending_count_);
    pending_count_ += take;
    samples += take;
    count -= size_t(take);
    if (pending_count_ == frame_samples) send_audio_frame(frame_samples);
  }
}

void FfmpegEncoder::send_audio_frame(int samples) {
  // The encoder may still hold a reference to the buffers of the frame before; this gives the
  // frame new ones in that case, so that sound not yet encoded is not overwritten.
  check(av_frame_make_writable(audio_frame_), "audio buffer");
  const auto* in = reinterpret_cast<const uint8_t*>(pending_audio_.get());
  check(swr_convert(resampler_, audio_frame_->data, samples, &in, samples), "audio conversion");
  // Smaller than the full frame only for a short last one from finish().
  audio_frame_->nb_samples = samples;
  audio_frame_->pts = next_audio_pts_;
  next_audio_pts_ += samples;
  encode(audio_, audio_stream_, audio_frame_);
  pending_count_ = 0;
}

void FfmpegEncoder::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  check(avcodec_send_frame(codec, frame), "cannot encode");
  // One frame may yield no packet, as encoders hold input back, or several. Taking them until the
  // encoder asks for more input (EAGAIN) or is fully drained (EOF) leaves it ready to accept the
  // next frame.
  for (;;) {
    const int status = avcodec_receive_packet(codec, packet_);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
    check(status, "cannot encode");
    // From the encoder's ticks to the muxer's: at 30 pictures a second, time 3 becomes 100 in a
    // stream that counts milliseconds.
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves packet_ blank for the next round. It may
    // hold packets back to put sound and picture in order of time.
    check_write(av_interleaved_write_frame(format_, packet_));
  }
}

// The order matters: the leftover sound goes in first, since a null frame ends an encoder's input
// for good, and the trailer may follow only when both encoders have been drained.
void FfmpegEncoder::finish() {
  if (pending_count_ > 0) {
    const int frame_samples = frame_samples_;
    // An encoder that takes only whole frames gets the last one padded with silence.
    if (!(audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
      // With 128 samples pending of 1024, the other 896 become zeros; they still hold old sound
      // from earlier frames.
      std::fill(pending_audio_.get() + pending_count_, pending_audio_.get() + frame_samples, 0);
      pending_count_ = frame_samples;
    }
    send_audio_frame(pending_count_);
  }
  encode(video_, video_stream_, nullptr);
  encode(audio_, audio_stream_, nullptr);
  check_write(av_write_trailer(format_));
  // Cleared ahead of the close, whose error throws, so that release() does not close the file
  // again. If the trailer fails instead, the flag is still set and release() does close it.
  opened_file_ = false;
  check_write(avio_closep(&format_->pb));
}

}  // namespace

}  // namespace host

// The module's entry point: C linkage gives it a plain name to look up, and the attribute exports
// it even where symbols are hidden by default. The caller owns the encoder returned, and the
// constructor's exceptions pass through to it.
extern "C" [[gnu::visibility("default")]] host::VideoEncoder* tumka_open_video_encoder(
    const std::string& write_path, const std::string& shown_path,
    const host::VideoSettings& settings) {
  return new host::FfmpegEncoder(write_path, shown_path, settings);
}

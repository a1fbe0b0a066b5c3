/*
 * Turns timed runs of 8-bit DAC bytes into 16-bit samples and passes them to a WAV file, a device
 * or both. Each output has its own resampler, since rates and starting times can differ:
 * dac_bytes() queues the bytes, and flush() renders them up to a given time through one shared
 * buffer. Bytes for a stretch of time must therefore arrive before the flush that covers it, as
 * samples once rendered are not revised.
 */
#include "host/run/audio_out.h"

namespace host {

namespace {
constexpr pc::Nanos ns_per_s = 1'000'000'000;
}  // namespace

// Rounds up to the first sample not before `from`: at 48000 Hz, 0 ns gives sample 0 and 1 ns gives
// sample 1.
DacResampler::DacResampler(uint32_t rate_hz, pc::Nanos from)
    : rate_hz_(rate_hz),
      next_output_(uint64_t((from * pc::Nanos(rate_hz) + ns_per_s - 1) / ns_per_s)) {}

void DacResampler::dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  runs_.push_back({first, period, bytes_.size(), bytes.size()});
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// Returning early leaves the cursor on the first byte still to come, so the next call resumes
// there.
void DacResampler::hold_at(pc::Nanos t) {
  const pc::Nanos rate = pc::Nanos(rate_hz_);
  for (; sounding_ < runs_.size(); ++sounding_, next_byte_ = 0) {
    const Run& run = runs_[sounding_];
    for (; next_byte_ < run.count; ++next_byte_) {
      // Both sides are ns times the rate, which avoids a rounding division. At 48000 Hz sample 1
      // is at 1,000,000,000: a byte at 20833 ns (999,984,000) counts for it, one at 20834 ns
      // (1,000,032,000) does not.
      if ((run.first + pc::Nanos(next_byte_) * run.period) * rate > t) return;
      level_ = pcm_of_u8(bytes_[run.begin + next_byte_]);
    }
  }
}

void DacResampler::render_until(pc::Nanos now, std::vector<int16_t>& out) {
  const pc::Nanos rate = pc::Nanos(rate_hz_);
  // Output sample k falls at k * 1e9 / rate ns; compared exactly in integers.
  for (; pc::Nanos(next_output_) * ns_per_s <= now * rate; ++next_output_) {
    hold_at(pc::Nanos(next_output_) * ns_per_s);
    out.push_back(level_);
  }
  // Bytes that sounded since the last output sample only matter through the last of them.
  hold_at(now * rate);
  // The runs that have sounded whole are done with.
  if (sounding_ == 0) return;
  // A run partly played keeps all its bytes, because next_byte_ counts from the run's begin.
  const size_t gone = sounding_ < runs_.size() ? runs_[sounding_].begin : bytes_.size();
  bytes_.erase(bytes_.begin(), bytes_.begin() + ptrdiff_t(gone));
  runs_.erase(runs_.begin(), runs_.begin() + ptrdiff_t(sounding_));
  for (Run& run : runs_) run.begin -= gone;
  sounding_ = 0;
}

AudioOut::AudioOut(const std::string& wav_path, std::unique_ptr<AudioSink> device)
    : device_(std::move(device)) {
  if (!wav_path.empty()) {
    wav_ = std::make_unique<WavWriter>(wav_path, wav_rate_hz, 16);
    wav_resampler_ = std::make_unique<DacResampler>(wav_rate_hz);
  }
  if (device_ && device_->rate_hz() > 0)
    device_resampler_ = std::make_unique<DacResampler>(uint32_t(device_->rate_hz()));
}

AudioOut::~AudioOut() {
  close_device();
}

void AudioOut::dac_bytes(pc::Nanos first, pc::Nanos period, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  last_at_ = first + pc::Nanos(bytes.size() - 1) * period;
  // A device that had no rate at construction gets its resampler here, starting at this run's time
  // so that no silence is rendered for the time before it.
  if (device_ && !device_resampler_ && device_->rate_hz() > 0)
    device_resampler_ = std::make_unique<DacResampler>(uint32_t(device_->rate_hz()), first);
  if (wav_resampler_) wav_resampler_->dac_bytes(first, period, bytes);
  if (device_resampler_) device_resampler_->dac_bytes(first, period, bytes);
}

void AudioOut::flush(pc::Nanos now) {
  if (wav_resampler_) {
    buffer_.clear();
    wav_resampler_->render_until(now, buffer_);
    wav_->write_s16(buffer_.data(), buffer_.size());
  }
  if (device_resampler_) {
    buffer_.clear();
    device_resampler_->render_until(now, buffer_);
    device_->queue(buffer_);
  }
}

double AudioOut::queued_seconds() const {
  return device_ ? device_->queued_seconds() : 0;
}

void AudioOut::finish() {
  if (!wav_ && !device_) return;
  flush(last_at_);
  close_device();
  if (!wav_) return;
  // Moving the writer out first leaves wav_ null even if finishing throws, so a second finish()
  // returns at once.
  const std::unique_ptr<WavWriter> wav = std::move(wav_);
  wav_resampler_.reset();
  wav->finish();
}

void AudioOut::close_device() {
  device_.reset();
  // flush() checks just the resampler before using device_, so the two must go together.
  device_resampler_.reset();
}

}  // namespace host

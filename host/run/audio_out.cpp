#include "host/run/audio_out.h"

namespace host {

namespace {
constexpr pc::Nanos ns_per_s = 1'000'000'000;
}  // namespace

DacResampler::DacResampler(uint32_t rate_hz, pc::Nanos from)
    : rate_hz_(rate_hz),
      next_output_(uint64_t((from * pc::Nanos(rate_hz) + ns_per_s - 1) / ns_per_s)) {}

void DacResampler::render_until(pc::Nanos now, std::vector<int16_t>& out) {
  size_t next_byte = 0;
  // Output sample k falls at k * 1e9 / rate ns; compared exactly in integers.
  while (pc::Nanos(next_output_) * ns_per_s <= now * pc::Nanos(rate_hz_)) {
    const pc::Nanos t_scaled = pc::Nanos(next_output_) * ns_per_s;
    while (next_byte < pending_.size() && pending_[next_byte].at * pc::Nanos(rate_hz_) <= t_scaled)
      level_ = pcm_of_u8(pending_[next_byte++].value);
    out.push_back(level_);
    ++next_output_;
  }
  // Bytes that sounded since the last output sample only matter through the last of them.
  while (next_byte < pending_.size() && pending_[next_byte].at <= now)
    level_ = pcm_of_u8(pending_[next_byte++].value);
  pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(next_byte));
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

void AudioOut::dac_sample(pc::Nanos at, uint8_t value) {
  last_at_ = at;
  if (device_ && !device_resampler_ && device_->rate_hz() > 0)
    device_resampler_ = std::make_unique<DacResampler>(uint32_t(device_->rate_hz()), at);
  if (wav_resampler_) wav_resampler_->dac_sample(at, value);
  if (device_resampler_) device_resampler_->dac_sample(at, value);
}

void AudioOut::flush(pc::Nanos now) {
  if (wav_resampler_) {
    buffer_.clear();
    wav_resampler_->render_until(now, buffer_);
    for (const int16_t s : buffer_) wav_->write_s16(s);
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
  const std::unique_ptr<WavWriter> wav = std::move(wav_);
  wav_resampler_.reset();
  wav->finish();
}

void AudioOut::close_device() {
  device_.reset();
  device_resampler_.reset();
}

}  // namespace host

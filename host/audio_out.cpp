/*
 * Turns the timed bytes of the emulated sound card into 16-bit mono samples for a WAV file, an SDL
 * device, both or neither. Each output has its own resampler, since the rates may differ.
 * dac_sample hands every byte to the resamplers present, flush renders up to a given time, and
 * finish renders the rest before closing the outputs.
 */
#include "host/audio_out.h"

#include <iostream>

namespace host {

namespace {
constexpr pc::Nanos ns_per_s = 1'000'000'000;
// Unsigned 8-bit centred on 128 becomes signed 16-bit: 128 gives 0, 0 gives -32768, 255 gives
// 32512.
int16_t pcm_of_dac(uint8_t value) {
  return int16_t((int(value) - 128) * 256);
}
}  // namespace

void DacResampler::render_until(pc::Nanos now, std::vector<int16_t>& out) {
  size_t next_byte = 0;
  // Output sample k falls at k * 1e9 / rate ns; compared exactly in integers.
  while (pc::Nanos(next_output_) * ns_per_s <= now * pc::Nanos(rate_hz_)) {
    const pc::Nanos t_scaled = pc::Nanos(next_output_) * ns_per_s;
    // A byte counts from its own instant on, so one stamped exactly at the output sample is heard
    // in it. At 1000 Hz sample 3 falls at 3,000,000 ns and takes the last byte at or before that.
    while (next_byte < pending_.size() && pending_[next_byte].at * pc::Nanos(rate_hz_) <= t_scaled)
      level_ = pcm_of_dac(pending_[next_byte++].value);
    out.push_back(level_);
    ++next_output_;
  }
  // Bytes that sounded since the last output sample only matter through the last of them.
  while (next_byte < pending_.size() && pending_[next_byte].at <= now)
    level_ = pcm_of_dac(pending_[next_byte++].value);
  // Bytes later than `now` stay for the next call.
  pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(next_byte));
}

AudioOut::AudioOut(const std::string& wav_path, bool open) {
  if (!wav_path.empty()) {
    wav_ = std::make_unique<WavWriter>(wav_path, wav_rate_hz, 16);
    wav_resampler_ = std::make_unique<DacResampler>(wav_rate_hz);
  }
  if (open) open_device();
}

AudioOut::~AudioOut() {
  close_device();
}

void AudioOut::open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::cerr << "tumka: no sound: " << SDL_GetError() << "\n";
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = int(wav_rate_hz);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  // Only the rate may differ from the request, so the device resampler is built from `have.freq`.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    std::cerr << "tumka: no sound: " << SDL_GetError() << "\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  device_resampler_ = std::make_unique<DacResampler>(uint32_t(have.freq));
  // SDL opens a device paused; nothing plays until this.
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOut::dac_sample(pc::Nanos at, uint8_t value) {
  last_at_ = at;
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
    SDL_QueueAudio(device_, buffer_.data(), uint32_t(buffer_.size() * sizeof(int16_t)));
  }
}

double AudioOut::queued_seconds() const {
  if (!device_) return 0;
  // Bytes to samples to seconds: 9600 bytes at 48000 Hz are 0.1 s.
  return double(SDL_GetQueuedAudioSize(device_)) / sizeof(int16_t) /
         double(device_resampler_->rate_hz());
}

void AudioOut::finish() {
  if (!wav_ && !device_) return;
  flush(last_at_);
  close_device();
  if (!wav_) return;
  // Moved out first, so another finish returns early even if this one throws.
  const std::unique_ptr<WavWriter> wav = std::move(wav_);
  wav_resampler_.reset();
  wav->finish();
}

void AudioOut::close_device() {
  // SDL's audio subsystem is released only together with an open device, so repeated calls do
  // nothing more.
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device_ = 0;
  device_resampler_.reset();
}

}  // namespace host

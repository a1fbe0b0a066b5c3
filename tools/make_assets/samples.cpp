#include "tools/make_assets/samples.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "tools/make_assets/noise.h"

namespace assets {

namespace {

constexpr double rate = 8363.0;  // the playback rate of note C-2
// Snare and hats are made for note C-3, an octave up, so their noise reaches twice as high.
constexpr double noise_rate = 2 * rate;
constexpr double two_pi = 2 * std::numbers::pi;

// n samples of f(i), scaled so the loudest reaches `peak`.
std::vector<int8_t> render(size_t n, const std::function<double(size_t)>& f, double peak = 118) {
  std::vector<double> v(n);
  double top = 1e-9;
  for (size_t i = 0; i < n; ++i) top = std::max(top, std::abs(v[i] = f(i)));
  std::vector<int8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = int8_t(std::lround(v[i] / top * peak));
  return out;
}

// A band-limited saw of phase p (cycles), with `harmonics` partials.
double saw(double p, int harmonics) {
  double s = 0;
  for (int k = 1; k <= harmonics; ++k) s += std::sin(two_pi * k * p) / k;
  return s;
}

double square(double p, int harmonics, double width = 0.5) {
  // A pulse as the difference of two saws shifted by its width.
  return saw(p, harmonics) - saw(p + width, harmonics);
}

Sample looped(std::string name, std::vector<int8_t> data, size_t loop_start, uint8_t volume) {
  Sample s{std::move(name), std::move(data), volume, uint32_t(loop_start), 0};
  s.loop_length = uint32_t(s.data.size() - loop_start);
  return s;
}

// Noise through a one-pole high-pass: brighter for a larger `bright`.
std::vector<double> high_noise(size_t n, uint32_t seed, double bright) {
  Rng rng(seed);
  std::vector<double> out(n);
  double last_in = 0, last_out = 0;
  for (size_t i = 0; i < n; ++i) {
    const double in = rng.signed_unit();
    last_out = bright * (last_out + in - last_in);
    last_in = in;
    out[i] = last_out;
  }
  return out;
}

}  // namespace

Sample synth_bass() {
  // Eight bright cycles growing darker, then a dark cycle that loops.
  constexpr size_t cycle = 64, attack = 8 * cycle;
  auto f = [](size_t i) {
    const double p = double(i) / cycle;
    const int harmonics = i < attack ? 14 - int(i / cycle) : 6;
    return saw(p, harmonics) + 0.6 * std::sin(two_pi * p);
  };
  return looped("bass", render(attack + cycle, f), attack, 60);
}

Sample synth_lead() {
  // 64 cycles; the pulse width goes round from 0.5 to 0.15 and back once per loop.
  constexpr size_t cycle = 32, cycles = 64;
  auto f = [](size_t i) {
    const double p = double(i) / cycle;
    const double width = 0.325 + 0.175 * std::cos(two_pi * double(i) / (cycle * cycles));
    return square(p, 10, width);
  };
  return looped("lead", render(cycle * cycles, f), 0, 40);
}

Sample synth_chord() {
  constexpr size_t cycle = 32, cycles = 32;
  auto f = [](size_t i) {
    const double p = double(i) / cycle;
    const double p2 = double(i) / (cycle * cycles) * (cycles + 1);  // one cycle more: a slow beat
    return square(p, 9) * 0.7 + saw(p2, 9) * 0.5;
  };
  return looped("chord", render(cycle * cycles, f, 100), 0, 34);
}

Sample synth_strings() {
  // 128 cycles; the other two saws make 127 and 129 in the same span, so the loop is seamless.
  constexpr size_t cycle = 32, cycles = 128, n = cycle * cycles;
  auto f = [](size_t i) {
    const double t = double(i) / n;
    return saw(t * cycles, 8) + saw(t * (cycles - 1), 8) + saw(t * (cycles + 1), 8);
  };
  return looped("strings", render(n, f), 0, 40);
}

Sample synth_bell() {
  constexpr size_t n = 9000;
  auto f = [](size_t i) {
    const double t = double(i) / rate, p = double(i) / 32;
    return std::sin(two_pi * p) * std::exp(-t * 2.2) +
           0.5 * std::sin(two_pi * p * 2.0) * std::exp(-t * 3.0) +
           0.35 * std::sin(two_pi * p * 3.01) * std::exp(-t * 5.0) +
           0.25 * std::sin(two_pi * p * 5.43) * std::exp(-t * 9.0);
  };
  Sample s{"bell", render(n, f), 48, 0, 0};
  return s;
}

Sample synth_kick() {
  constexpr size_t n = 2600;
  auto f = [](size_t i) {
    const double t = double(i) / rate;
    // Phase of a sine whose pitch falls from 160 Hz towards 45 Hz.
    const double phase = 45 * t + (160 - 45) * (1 - std::exp(-t * 28)) / 28;
    return std::sin(two_pi * phase) * std::exp(-t * 7) * std::min(1.0, t * 800);
  };
  return Sample{"kick", render(n, f, 124), 64, 0, 0};
}

Sample synth_snare() {
  constexpr size_t n = 7200;
  const std::vector<double> noise = high_noise(n, 77, 0.85);
  auto f = [&noise](size_t i) {
    const double t = double(i) / noise_rate;
    return 0.8 * std::sin(two_pi * 185 * t) * std::exp(-t * 30) + noise[i] * std::exp(-t * 13);
  };
  return Sample{"snare", render(n, f), 56, 0, 0};
}

Sample synth_hihat() {
  constexpr size_t n = 1800;
  const std::vector<double> noise = high_noise(n, 91, 0.55);
  auto f = [&noise](size_t i) { return noise[i] * std::exp(-double(i) / noise_rate * 45); };
  return Sample{"hihat", render(n, f, 100), 34, 0, 0};
}

Sample synth_open_hat() {
  constexpr size_t n = 6000;
  const std::vector<double> noise = high_noise(n, 93, 0.55);
  auto f = [&noise](size_t i) { return noise[i] * std::exp(-double(i) / noise_rate * 9); };
  return Sample{"open hat", render(n, f, 100), 30, 0, 0};
}

}  // namespace assets

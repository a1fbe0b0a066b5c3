// A frame to the video's picture: what the recorder does for every frame that changed.
#include <benchmark/benchmark.h>

#include "host/frames/frame_scaler.h"

namespace {

// Every line different, so no line is scaled once for two.
pc::FrameImage busy_frame() {
  pc::FrameImage f;
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = uint8_t(i * 7 + i / 320);
  for (size_t i = 0; i < f.palette.size(); ++i) f.palette[i] = uint8_t(i * 13);
  return f;
}

void BM_frame_scaler(benchmark::State& state) {
  const int w = int(state.range(0)), h = w / 4 * 3;
  host::FrameScaler scaler(w, h);
  std::vector<uint8_t> y(size_t(w) * h), u(y.size() / 4), v(y.size() / 4);
  const host::Yuv420Planes planes{{y.data(), u.data(), v.data()}, {w, w / 2, w / 2}};
  const pc::FrameImage frame = busy_frame();
  for (auto _ : state) {
    scaler.scale(frame, planes);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_frame_scaler)->Arg(640)->Arg(960)->Arg(1440);

}  // namespace

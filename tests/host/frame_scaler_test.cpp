// A frame to the video's picture: the colour conversion, and the scaling against a plain
// floating-point model of "whole pixels as far as they fit, then linear, then 2x2 means for
// chroma".
#include "host/frames/frame_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using host::Yuv;

// Limited range puts black at Y 16 and white at 235 with chroma centred on 128, so the three greys
// must give exactly 128 for both U and V. For pure red, Y = 16 + 219 * 0.2126 = 62.6, expected as
// 63, and V reaches its top, 240.
TEST(YuvOfRgb, Bt709LimitedRange) {
  struct Case {
    uint8_t r, g, b;
    Yuv yuv;
  };
  const Case cases[] = {
      {0, 0, 0, {16, 128, 128}},   {255, 255, 255, {235, 128, 128}},
      {255, 0, 0, {63, 102, 240}}, {0, 255, 0, {173, 42, 26}},
      {0, 0, 255, {32, 240, 118}}, {128, 128, 128, {126, 128, 128}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::yuv_of_rgb(c.r, c.g, c.b), c.yuv)
        << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// The model: the line made as many times as long by whole pixels as fits in n_out (at least
// once), then sampled linearly at the output's texel centres, clamped at the ends.
int fitting_factor(int n, int n_out) {
  // Integer division drops the fraction: 400 to 1080 gives 2, and the linear step covers the rest.
  // Shrinking 400 to 240 gives 0, raised to 1 so that the enlarged line is not empty.
  return std::max(1, n_out / n);
}

std::vector<double> model_line(const std::vector<double>& source, int n_out) {
  const int n = int(source.size());
  const int factor = fitting_factor(n, n_out);
  std::vector<double> mid;
  for (double v : source) mid.insert(mid.end(), size_t(factor), v);
  std::vector<double> out;
  for (int o = 0; o < n_out; ++o) {
    // The centre of output o, measured in samples of mid; the -0.5 makes a whole p fall on a
    // sample's centre. For 400 to 1080, mid has 800 samples: o = 0 gives -0.13, clamped to 0, and
    // o = 2 gives 1.35, so 0.65 of mid[1] and 0.35 of mid[2].
    const double p = std::max(0.0, (o + 0.5) * double(mid.size()) / n_out - 0.5);
    const size_t i = size_t(p);
    // Near the far end p can pass the last centre (799.13 for o = 1079 above), so the right
    // neighbour is clamped to the last sample. When mid is already n_out long, f is 0 and samples
    // are copied.
    const double f = p - double(i), next = mid[std::min(i + 1, mid.size() - 1)];
    out.push_back(mid[i] * (1 - f) + next * f);
  }
  return out;
}

// Runs a table as a weighted sum of the taps() samples from start(o). The weights must total
// exactly 256, or a flat line would change its level. Nothing here checks bounds, so source must
// be as long as the table's n_source.
std::vector<double> apply_table(const host::TapTable& t, const std::vector<double>& source) {
  std::vector<double> out;
  for (int o = 0; o < t.outputs(); ++o) {
    double sum = 0, total = 0;
    for (int i = 0; i < t.taps(); ++i) {
      sum += t.weights(o)[i] * source[size_t(t.start(o) + i)];
      total += t.weights(o)[i];
    }
    EXPECT_EQ(total, 256) << "output " << o;
    out.push_back(sum / 256);
  }
  return out;
}

TEST(TapTable, FollowsTheModelForTheVideoSizes) {
  std::mt19937 random(7);
  // The first element names std::pair so that the list's type can be deduced; the bare braces
  // after it rely on that.
  for (const auto& [n_source, n_out] : {std::pair{320, 640},
                                        {320, 960},
                                        {320, 1440},
                                        {320, 320},
                                        {400, 480},
                                        {400, 720},
                                        {400, 1080},
                                        {400, 240}}) {
    std::vector<double> line(static_cast<size_t>(n_source));
    for (double& v : line) v = double(random() % 256);
    const auto table =
        host::TapTable::upscale_then_linear(n_source, fitting_factor(n_source, n_out), n_out);
    // Derived from the full table, with half as many outputs: output o must match the mean of the
    // model's outputs 2o and 2o + 1, as chroma needs.
    const auto chroma = host::TapTable::pairs_of(table);
    const std::vector<double> want = model_line(line, n_out), got = apply_table(table, line);
    const std::vector<double> got_pairs = apply_table(chroma, line);
    ASSERT_EQ(got.size(), size_t(n_out));
    ASSERT_EQ(got_pairs.size(), size_t(n_out / 2));
    for (int o = 0; o < n_out; ++o)
      ASSERT_NEAR(got[size_t(o)], want[size_t(o)], 1.0) << n_source << "->" << n_out << " at " << o;
    for (int o = 0; o < n_out / 2; ++o)
      ASSERT_NEAR(got_pairs[size_t(o)], (want[size_t(2 * o)] + want[size_t(2 * o + 1)]) / 2, 1.0)
          << n_source << "->" << n_out / 2 << " at " << o;
    // Only an exact multiple has a whole factor: 320 to 960 reports 3, while 320 to 1440 (4.5
    // times) and the shrinking 400 to 240 report 0.
    EXPECT_EQ(table.whole_factor(), n_out % n_source == 0 ? n_out / n_source : 0);
  }
}

TEST(TapTable, AWholeFactorCopiesEachSampleAndNothingElse) {
  const auto t = host::TapTable::upscale_then_linear(320, 3, 960);
  for (int o = 0; o < 960; ++o) {
    // Stays 0 if sample o / 3 is outside the output's taps, so a misplaced start fails too.
    // Outputs 3, 4 and 5 must each give sample 1 the full 256.
    double own = 0;
    for (int i = 0; i < t.taps(); ++i)
      if (t.start(o) + i == o / 3) own = t.weights(o)[i];
    EXPECT_EQ(own, 256) << o;
  }
}

// Random colours and pixels, the lines in pairs as mode 13h shows them, and a few single ones.
pc::FrameImage random_frame(unsigned seed, int width) {
  std::mt19937 random(seed);
  pc::FrameImage f;
  f.width = width;
  f.pixels.resize(size_t(width) * pc::FrameImage::height);
  for (uint8_t& c : f.palette) c = uint8_t(random());
  const size_t line = size_t(width);
  for (size_t y = 0; y < size_t(pc::FrameImage::height); ++y)
    for (size_t x = 0; x < line; ++x)
      f.pixels[y * line + x] = y % 2 && y % 7 ? f.pixels[(y - 1) * line + x] : uint8_t(random());
  return f;
}

// The model of a whole plane: across, then down (both lines by the model above).
std::vector<double> model_plane(const pc::FrameImage& f, int channel, int w, int h) {
  std::vector<std::vector<double>> across;
  for (int y = 0; y < pc::FrameImage::height; ++y) {
    std::vector<double> line;
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.colour(f.index(x, y));
      // Colours are converted before any scaling, because palette indices cannot be blended; the
      // model interpolates Y, U and V values.
      const Yuv c = host::yuv_of_rgb(p[0], p[1], p[2]);
      line.push_back(channel == 0 ? c.y : channel == 1 ? c.u : c.v);
    }
    across.push_back(model_line(line, w));
  }
  std::vector<double> out(size_t(w) * size_t(h));
  // The second pass works on columns of the widened lines, so each one is gathered from across
  // before model_line stretches or shrinks it to h.
  for (int x = 0; x < w; ++x) {
    std::vector<double> column;
    for (int y = 0; y < pc::FrameImage::height; ++y) column.push_back(across[size_t(y)][size_t(x)]);
    const std::vector<double> down = model_line(column, h);
    for (int y = 0; y < h; ++y) out[size_t(y) * size_t(w) + size_t(x)] = down[size_t(y)];
  }
  return out;
}

// Each scaler meets graphics and text frames in turn, as a recording of the show does. The
// weights are 1/256 steps, which may put a sample 2 levels off the exact model.
TEST(FrameScaler, PlanesFollowTheModelForGraphicsAndTextFrames) {
  for (const auto& [w, h] : {std::pair{640, 480}, {960, 720}, {1440, 1080}, {320, 240}}) {
    // One scaler serves all four frame widths, so anything wrongly kept from the previous width
    // shows up as wrong samples. The last frame repeats the first, with the same width and seed.
    host::FrameScaler scaler(w, h);
    for (const int frame_width : {320, 720, 640, 320}) {
      const pc::FrameImage frame = random_frame(unsigned(frame_width), frame_width);
      // The planes are packed without padding: strides w, w / 2 and w / 2, with a quarter of the
      // luma's samples in each chroma plane. The index sums below depend on this, and on w and h
      // being even.
      std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(size_t(w) * size_t(h)),
                                        std::vector<uint8_t>(size_t(w) * size_t(h) / 4),
                                        std::vector<uint8_t>(size_t(w) * size_t(h) / 4)};
      scaler.scale(frame,
                   {{planes[0].data(), planes[1].data(), planes[2].data()}, {w, w / 2, w / 2}});
      const std::string where =
          std::to_string(frame_width) + " to " + std::to_string(w) + "x" + std::to_string(h);
      const std::vector<double> y = model_plane(frame, 0, w, h);
      // ASSERT ends the test at the first bad sample; a plane can hold 1440 * 1080 of them, too
      // many to report one by one.
      for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(planes[0][i], y[i], 2.0) << where << " Y " << i;
      for (int c = 1; c < 3; ++c) {
        const std::vector<double> full = model_plane(frame, c, w, h);
        const auto at = [&](int x, int yy) { return full[size_t(yy) * size_t(w) + size_t(x)]; };
        for (int cy = 0; cy < h / 2; ++cy)
          for (int cx = 0; cx < w / 2; ++cx) {
            const double mean = (at(2 * cx, 2 * cy) + at(2 * cx + 1, 2 * cy) +
                                 at(2 * cx, 2 * cy + 1) + at(2 * cx + 1, 2 * cy + 1)) /
                                4;
            ASSERT_NEAR(planes[c][size_t(cy) * size_t(w / 2) + size_t(cx)], mean, 2.0)
                << where << " chroma " << c << " at " << cx << "," << cy;
          }
      }
    }
  }
}

}  // namespace

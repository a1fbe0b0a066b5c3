#pragma once
// A 320x200 picture of palette indices and its 256 colours, as the show's picture files hold it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace assets {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;  // 8-bit components, as the file stores them
};

// Palette entries first..last, a ramp of colours that one part of a picture is shaded in.
struct Ramp {
  int first, last;
};

struct Picture {
  static constexpr int width = 320, height = 200;
  std::array<Rgb, 256> palette{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(width * height, 0);

  uint8_t& at(int x, int y) { return pixels[size_t(y) * width + size_t(x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }
};

// An 8-bit component from a fraction 0..1, clamped.
uint8_t component(double f);
// Linear blend of two colours, t from 0 (a) to 1 (b).
Rgb mix(Rgb a, Rgb b, double t);
// The ramp's entries as a gradient through the given colour stops, spaced evenly.
void gradient(Picture& p, Ramp ramp, const std::vector<Rgb>& stops);

}  // namespace assets

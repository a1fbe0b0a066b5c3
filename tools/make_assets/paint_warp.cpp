// The picture warp's source: a chequerboard in the cycling ramp of entries 16-79, so that the
// warp's swaying lines bend its straight edges, and over it the show's name in chrome, which the
// rotation turns round. Neighbouring squares take the ramp half a turn apart, and the ramp climbs
// along the diagonal, so the cycling sends the colours streaming across the squares while
// every edge stays sharp; when the ramp drains to black the name is left alone.
#include <cmath>

#include "tools/make_assets/lettering.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/shading.h"

namespace assets {

namespace {

constexpr int ramp_first = 16, ramp_size = 64;
constexpr Ramp chrome{80, 111};
constexpr int square = 16;
// The name in design cells of 4.2 x 5.4 pixels across the picture's middle, where the warp
// always looks.
const Lettering name{"TUMKA", 4.2, 5.4, 4.0, 100 - 7 * 5.4 / 2};

// A closed loop through deep colours, in equal steps, so that the bright name stands out on
// any of them: indigo, blue, teal, sea green, plum, crimson, violet and back.
void cyclic_ramp(Picture& p) {
  const std::vector<Rgb> stops = {{22, 14, 70},   {30, 50, 150},  {26, 120, 170},
                                  {60, 170, 160}, {110, 60, 140}, {170, 40, 100},
                                  {90, 20, 110},  {50, 16, 96},   {22, 14, 70}};
  const int segments = int(stops.size()) - 1;
  for (int i = 0; i < ramp_size; ++i) {
    const double pos = double(i) / ramp_size * segments;
    const int k = int(pos);
    p.palette[size_t(ramp_first + i)] = mix(stops[size_t(k)], stops[size_t(k + 1)], pos - k);
  }
}

// Gold chrome from the top of a letter down: pale light brightening to white at the horizon,
// then dark bronze brightening to gold at the foot.
void chrome_palette(Picture& p) {
  constexpr int half = (chrome.last - chrome.first + 1) / 2;
  gradient(p, {chrome.first, chrome.first + half - 1},
           {{250, 200, 90}, {255, 240, 170}, {255, 255, 255}});
  gradient(p, {chrome.first + half, chrome.last}, {{90, 40, 10}, {220, 130, 30}, {255, 230, 120}});
}

uint8_t squares(int x, int y) {
  const int parity = ((x / square) + (y / square)) & 1;
  const int index = (x + y) / 4 + parity * ramp_size / 2;
  return uint8_t(ramp_first + index % ramp_size);
}

}  // namespace

Picture paint_warp() {
  Picture p;
  cyclic_ramp(p);
  chrome_palette(p);
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      uint8_t c = squares(x, y);
      if (name.ink(cx, cy)) {
        c = dither(chrome, (cy - name.top) / name.height(), x, y);
      } else if (name.near(cx, cy, 2.0)) {
        c = 0;  // the outline
      }
      p.at(x, y) = c;
    }
  }
  return p;
}

}  // namespace assets

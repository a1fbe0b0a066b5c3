/*
 * Samples a region function 4x4 per pixel and turns the ids into outline coverage or into one
 * dithered region. line_art stores the ids of the whole picture first, so its neighbour search
 * reads the grid instead of calling region again. dithered_region counts the samples of a single
 * pixel and needs no grid.
 */
#include "tools/make_assets/line_art.h"

#include <cmath>
#include <map>

#include "tools/make_assets/picture.h"
#include "tools/make_assets/shading.h"

namespace assets {

namespace {

constexpr int sub = 4;  // samples across and down each pixel

}  // namespace

std::vector<double> line_art(const RegionAt& region, double width, const Outlined& outlined) {
  constexpr int w = Picture::width * sub, h = Picture::height * sub;
  std::vector<int> ids(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ids[size_t(y) * w + x] = region((x + 0.5) / sub, (y + 0.5) / sub);
  // Measured in samples: a width of 1.5 pixels gives a reach of 3.
  const double reach = width / 2 * sub;
  const int r = int(std::ceil(reach));
  std::vector<double> cover(size_t(Picture::width) * Picture::height, 0.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int id = ids[size_t(y) * w + x];
      bool on = false;
      for (int dy = -r; dy <= r && !on; ++dy)
        for (int dx = -r; dx <= r && !on; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || dx * dx + dy * dy > reach * reach) continue;
          const int other = ids[size_t(ny) * w + nx];
          // The sample's own region goes first, so an outlined that is not symmetric can draw a
          // border on one side only.
          on = other != id && outlined(id, other);
        }
      if (on) cover[size_t(y / sub) * Picture::width + x / sub] += 1.0 / (sub * sub);
    }
  }
  return cover;
}

int dithered_region(const RegionAt& region, int x, int y) {
  std::map<int, int> count;
  for (int sy = 0; sy < sub; ++sy)
    for (int sx = 0; sx < sub; ++sx) ++count[region(x + (sx + 0.5) / sub, y + (sy + 0.5) / sub)];
  int first = 0, second = 0, most = 0, next = 0;
  for (const auto& [id, n] : count) {
    // Ids come in ascending order and the test is strict, so equal counts keep the lower id first.
    // Counts of 8, 4 and 4 give a share of 4 / 12, the third region left out.
    if (n > most) {
      second = first, next = most, first = id, most = n;
    } else if (n > next) {
      second = id, next = n;
    }
  }
  // A share of one half or more would always win: the two are weighed against each other.
  return double(next) / (most + next) > bayer(x, y) ? second : first;
}

}  // namespace assets

#pragma once
// Line art for figures made of regions: the dark outline a pixel artist draws where two parts
// meet, anti-aliased by sampling each pixel 4x4.
#include <functional>
#include <vector>

namespace assets {

// Names the region at a point (in pixels, fractions allowed) of the 320x200 picture; 0 = none.
using RegionAt = std::function<int(double x, double y)>;
// Whether the border between two different regions gets a line.
using Outlined = std::function<bool(int a, int b)>;

// For every pixel, row after row: how much of it (0..1) lies within width / 2 pixels of a border
// that `outlined` draws.
std::vector<double> line_art(const RegionAt& region, double width, const Outlined& outlined);
// The region that pixel (x, y) shows, its edges dithered: of the two regions that cover most of
// the pixel's 4x4 samples, the second wins where the ordered-dither threshold lies below its
// share, so that a silhouette steps smoothly instead of in stairs.
int dithered_region(const RegionAt& region, int x, int y);

}  // namespace assets

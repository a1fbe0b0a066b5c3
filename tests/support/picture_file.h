#pragma once
// Picture files for the tests, laid out as the show's picture loader reads them: "FORM" at the
// start, a "CMAP" chunk of 256 colours in 8-bit components, and a "BODY" chunk of ByteRun1 runs.
// The loader looks the two chunks up by name from the file's second byte on and reads nothing
// else, so nothing else is written: the colour map may stand anywhere, the runs may be any.
#include <cstdint>
#include <functional>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// "FORM", zeros up to `cmap_at`, then the colour map chunk holding `colours` (its length says
// 768 whatever they are): no body.
Bytes colour_map_only(uint16_t cmap_at, const Bytes& colours);
// The same, then the "BODY" chunk holding `body`.
Bytes picture_file(uint16_t cmap_at, const Bytes& colours, const Bytes& body);

// ByteRun1 repeat runs of `value` giving exactly `count` bytes.
Bytes repeat_runs(uint32_t count, uint8_t value);
// A 320 x 200 picture's pixels, row by row, as literal runs of 128 bytes.
Bytes literal_runs(const std::function<uint8_t(int x, int y)>& pixel);

}  // namespace test_support

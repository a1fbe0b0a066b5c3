// A scene that cannot get its buffers ends at once and gives back what it took.
#include <gtest/gtest.h>

#include "gfx/vga_helpers.h"
#include "scenes/closing_warp.h"
#include "scenes/credits_zoomer.h"
#include "scenes/landscape_snow.h"
#include "scenes/particle_reveal.h"
#include "scenes/picture_warp.h"
#include "tests/scenes/scene_fixture.h"

namespace {

struct MemoryCase {
  const char* name;
  void (*scene)();
  uint16_t heap_paragraphs;
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class OutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemory, SceneEndsBeforeItsFirstFrameWithTheHeapAsItWas) {
  const MemoryCase& c = GetParam();
  scenes_test::SceneRun run(c.heap_paragraphs);
  run.write_file("blasma.lbm", scenes_test::test_picture());
  run.write_file("daend.lbm", scenes_test::test_picture());
  set_mode13h();
  const uint32_t free_before = run.machine().heap.free_bytes();
  c.scene();
  EXPECT_EQ(run.frames, 0);
  EXPECT_EQ(run.machine().heap.free_bytes(), free_before);
}

// The credits take 5776 and 2048 bytes; a warp scene 64001 and 501 bytes. Each scene's
// picture loader needs the picture file's size for a moment, before the scene's own buffers.
// The landscape's height field takes 64001 bytes, the particles' distance picture 65534.
INSTANTIATE_TEST_SUITE_P(
    , OutOfMemory,
    ::testing::Values(MemoryCase{"credits_without_strip", credits_zoomer, 200},
                      MemoryCase{"credits_without_code", credits_zoomer, 400},
                      MemoryCase{"picture_warp_without_copy", picture_warp, 3000},
                      MemoryCase{"picture_warp_without_code", picture_warp, 4020},
                      MemoryCase{"closing_warp_without_copy", closing_warp, 3000},
                      MemoryCase{"closing_warp_without_code", closing_warp, 4020},
                      MemoryCase{"landscape_snow_without_picture_copy", landscape_snow, 3000},
                      MemoryCase{"particle_reveal_without_distances", particle_reveal, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

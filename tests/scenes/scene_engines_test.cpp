// The scenes whose routines are generated anew every frame (the credits' row scaler, the warps'
// line copier) leave the same machine on every CPU engine as on the reference, to the
// nanosecond: the routines are rewritten from C++ between frames and run over the video window.
// A case per scene and engine.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "gfx/font.h"
#include "gfx/lbm.h"
#include "gfx/vga_helpers.h"
#include "scenes/closing_warp.h"
#include "scenes/credits_zoomer.h"
#include "scenes/picture_warp.h"
#include "tests/scenes/scene_fixture.h"
#include "tests/support/engine_compare.h"

namespace {

using scenes_test::SceneRun;

scenes_test::Bytes asset(const std::string& name) {
  std::ifstream in(std::string(TUMKA_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct SceneCase {
  const char* name;
  const char* picture;  // put in the data folder; the title for the credits
  void (*scene)();
  int key_at;  // the frame whose retrace brings a key; 0: the scene ends by itself
};
void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.name;
}

class SceneEngines : public ::testing::TestWithParam<std::tuple<SceneCase, test_support::Engine>> {
};

TEST_P(SceneEngines, LeaveTheSameMachineAsTheReference) {
  const SceneCase& c = std::get<0>(GetParam());
  const test_support::Engine& compared = std::get<1>(GetParam());
  test_support::expect_engine_agrees(compared, [&c](const test_support::Engine& engine) {
    SceneRun run;
    engine.select(run.machine().cpu);
    run.write_file(c.picture, asset(c.picture));
    run.write_file("tuvikko.ff2", asset("tuvikko.ff2"));
    run.set_song_pos(5);  // past the credits' waits, short of the warps' cues
    run.at_frame = [&](int n) {
      if (n == c.key_at) run.press_key(' ');
    };
    if (c.scene == credits_zoomer) {
      set_mode13h();
      load_lbm(c.picture);
      glyph_buffer = pc::farmalloc(font_buffer_size(32));
      load_font("tuvikko.ff2", glyph_buffer);
    }
    c.scene();
    EXPECT_EQ(run.frames, c.key_at != 0 ? c.key_at + 1 : 480 + 55 + 480 + 81);
    return test_support::snapshot(run.machine());
  });
}

INSTANTIATE_TEST_SUITE_P(
    , SceneEngines,
    ::testing::Combine(::testing::Values(SceneCase{"credits_zoomer", "naama.lbm", credits_zoomer,
                                                   0},
                                         SceneCase{"picture_warp", "blasma.lbm", picture_warp, 40},
                                         SceneCase{"closing_warp", "daend.lbm", closing_warp, 40}),
                       ::testing::ValuesIn(test_support::compared_engines())),
    [](const auto& info) { return test_support::case_and_engine(info); });

}  // namespace

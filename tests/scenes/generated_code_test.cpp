// The bytes of the routines the scenes generate, for the shapes whose results are known.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/trig.h"
#include "pc/clib.h"
#include "pc/machine.h"
#include "scenes/line_copier.h"
#include "scenes/row_scaler.h"
#include "scenes/warp_grid.h"
#include "tests/scenes/code_bytes.h"

namespace {

using scenes_test::Bytes;
using scenes_test::read_bytes;

// The expected row_scaler: prologue, then n_k lodsb and a stosb per pixel, then retf.
Bytes row_scaler_of(const std::vector<int>& advances) {
  // The prologue's load is undone by stepping SI back, so after n more loads AL holds strip column
  // n - 1.
  Bytes b = {0x8E, 0xD8, 0xAC, 0x4E};
  for (int n : advances) {
    b.insert(b.end(), size_t(n), 0xAC);
    b.push_back(0xAA);
  }
  b.push_back(0xCB);
  return b;
}

// Entry k of advances counts the loads before pixel k is stored, so their running sum less one is
// the strip column that pixel shows.
struct RowScalerCase {
  uint16_t w;
  std::vector<int> advances;
};

TEST(RowScaler, BytesFollowTheStepPerPixel) {
  const RowScalerCase cases[] = {
      {160, std::vector<int>(160, 1)},  // a straight copy
      {1, {160}},                       // the one pixel shows strip column 159
      {3, {53, 53, 53}},                // columns 52, 105 and 158
  };
  pc::Machine machine;
  pc::MachineBinding bound(machine);
  // One buffer serves the three cases, each routine overwriting the last, so only the first length
  // bytes are meaningful after a call.
  const pc::FarPtr code = pc::farmalloc(2048);
  for (const RowScalerCase& c : cases) {
    SCOPED_TRACE(c.w);
    // 0xA00000 is 160 in 16.16 fixed point: at w = 160 the step is exactly one column, at w = 1 it
    // is the whole strip.
    const uint16_t length = generate_row_scaler(code, c.w, 0xA00000u / c.w);
    const Bytes expected = row_scaler_of(c.advances);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(read_bytes(code, length), expected);
  }
  // The length is 5 + w + the sum of the advances; full width gives 5 + 160 + 160 = 325, against
  // 166 for w = 1 and 167 for w = 3.
  EXPECT_EQ(generate_row_scaler(code, 160, 0xA00000u / 160), row_scaler_max_bytes);
}

// The expected line_copier for the 79 increments.
Bytes line_copier_of(const std::vector<int16_t>& steps) {
  Bytes b = {0x8E, 0xD8, 0xA4};
  // Each increment takes five bytes with its low byte first: -321 is 0xFEBF and is stored as BF
  // FE. With 79 increments the routine is 3 + 395 + 1 = 399 bytes long.
  for (int16_t d : steps)
    b.insert(b.end(), {0x81, 0xC6, uint8_t(d), uint8_t(uint16_t(d) >> 8), 0xA4});
  b.push_back(0xCB);
  return b;
}

// Copies the global steps, which the next call of a generator rewrites, into a vector that can be
// compared whole.
std::vector<int16_t> current_steps() {
  return {span_steps, span_steps + span_step_count};
}

// The members are built before the constructor body runs, so the machine is already bound when
// span_code is allocated. The pointer is global and must be set anew for each test's machine.
class LineCopier : public ::testing::Test {
 protected:
  LineCopier() { span_code = pc::farmalloc(span_code_bytes); }
  pc::Machine machine;
  pc::MachineBinding bound{machine};
};

TEST_F(LineCopier, UnrotatedGridRunsAcrossThePicture) {
  // Angle 0: sine 0, cosine 126, breathing offset -58.
  WarpGrid grid;
  // The 114 columns from 103 to 217 over 80 cells make 1.425 columns per cell: truncated positions
  // 0, 1, 2, 4, 5, 7 give the increments -1, 0, 0, 1, 0, 1 checked below.
  compute_warp_grid(0, 126, -58, grid);
  for (int k = 0; k < warp_lines; ++k) EXPECT_EQ(grid.x[k], 103) << k;
  const int16_t first_rows[] = {60, 62, 63}, last_rows[] = {137, 138, 140};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(grid.y[k], first_rows[k]);
    EXPECT_EQ(grid.y[47 + k], last_rows[k]);
  }
  EXPECT_EQ(grid.xe, 217);
  EXPECT_EQ(grid.ye, 60);

  generate_grid_line_copier(grid);
  const std::vector<int16_t> steps = current_steps();
  const std::vector<int16_t> first = {-1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0};
  EXPECT_EQ(std::vector<int16_t>(steps.begin(), steps.begin() + 12), first);
  // The line reaches step 78 of the 80 towards the end point, on row 60 throughout.
  int column = 103;
  // The movsb after each increment moves on by one itself, so an increment d means d + 1 columns.
  for (int16_t d : steps) column += d + 1;
  EXPECT_EQ(column, (80 * 103 + 78 * 114) / 80);
  EXPECT_EQ(read_bytes(span_code, line_copier_bytes), line_copier_of(steps));
}

TEST_F(LineCopier, QuarterTurnRunsStraightUp) {
  // Angle 90: sine 126, cosine 0, breathing offset -79.
  WarpGrid grid;
  compute_warp_grid(126, 0, -79, grid);
  const int16_t first_columns[] = {112, 114, 116}, last_columns[] = {204, 206, 208};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(grid.x[k], first_columns[k]);
    EXPECT_EQ(grid.x[47 + k], last_columns[k]);
  }
  for (int k = 0; k < warp_lines; ++k) EXPECT_EQ(grid.y[k], 140) << k;
  EXPECT_EQ(grid.xe, 112);
  EXPECT_EQ(grid.ye, 60);

  generate_grid_line_copier(grid);
  // From row 140 to row 60 in 80 cells is one row up per cell: -320, less the 1 that movsb adds.
  // The first increment only returns to the starting byte.
  std::vector<int16_t> expected(span_step_count, -321);
  expected[0] = -1;
  EXPECT_EQ(current_steps(), expected);
  EXPECT_EQ(read_bytes(span_code, line_copier_bytes), line_copier_of(expected));
}

TEST_F(LineCopier, RippleMovesTheLineDownByWholeRowsOnly) {
  // A ripple of 80 after every cell is one whole row per cell: each step gains 320.
  WarpGrid grid;
  compute_warp_grid(126, 0, -79, grid);
  int16_t ripple[span_step_count];
  for (int16_t& r : ripple) r = 80;
  generate_grid_line_copier(grid, ripple);
  // The ripple's 320 turns -321 into -1, so the line stays on one byte. The first increment is -1
  // with or without it: a ripple entry acts only from the following step on.
  std::vector<int16_t> expected(span_step_count, -1);
  EXPECT_EQ(current_steps(), expected);
}

TEST(ClosingGrid, StaysUprightAndBreathesWithTheAngle) {
  struct Case {
    int16_t a, xoff, x, xe;
  };
  const Case cases[] = {{0, -58, 103, 217}, {90, -79, 82, 238}, {270, -37, 124, 196}};
  int16_t sin79[360], cos79[360];
  build_sin_cos_div79(sin79, cos79);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(warp_xoff(sin79, c.a), c.xoff);
    WarpGrid grid;
    // The sine and cosine stay those of angle 0, and only the offset follows the angle. The edges
    // remain mirrored about column 160: 82 and 238 add up to 320, as do 103 and 217.
    compute_warp_grid(sin79[0], cos79[0], warp_xoff(sin79, c.a), grid);
    for (int k = 0; k < warp_lines; ++k) EXPECT_EQ(grid.x[k], c.x) << k;
    EXPECT_EQ(grid.xe, c.xe);
    EXPECT_EQ(grid.ye, 60);
    EXPECT_EQ(grid.y[0], 60);
    EXPECT_EQ(grid.y[49], 140);
  }
}

}  // namespace

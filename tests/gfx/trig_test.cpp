// The constant sine and cosine tables and their lookups.
#include "gfx/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The expected values are the tables' own, not rounded sines: sin 90 is 9999 where cos 0 is 10000,
// and sin 30 is 4999 where sin 210 is -5000. The last case folds 32767 to 7 degrees, as 91 * 360 =
// 32760.
TEST(Trig, LookupsByDegree) {
  struct Case {
    int16_t (*fn)(int16_t);
    int16_t degrees, value;
  };
  const Case cases[] = {
      {sin_deg, 0, 0},       {sin_deg, 1, 174},     {sin_deg, 30, 4999},   {sin_deg, 45, 7071},
      {sin_deg, 90, 9999},   {sin_deg, 150, 4999},  {sin_deg, 181, -174},  {sin_deg, 210, -5000},
      {sin_deg, 270, -9999}, {sin_deg, 330, -4999}, {sin_deg, 360, 0},     {sin_deg, 450, 9999},
      {cos_deg, 0, 10000},   {cos_deg, 1, 9998},    {cos_deg, 60, 5000},   {cos_deg, 89, 174},
      {cos_deg, 90, 0},      {cos_deg, 120, -4999}, {cos_deg, 180, -9999}, {cos_deg, 240, -5000},
      {cos_deg, 270, 0},     {cos_deg, 300, 5000},  {cos_deg, 720, 10000}, {sin_deg, 32767, 1218},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.fn(c.degrees), c.value) << (c.fn == sin_deg ? "sin " : "cos ") << c.degrees;
}

// The remainder operator keeps the sign in C++, so -1 % 360 is -1 and would index before the table
// unless it is folded to 359.
TEST(Trig, NegativeDegreesWrapToTheSameAngle) {
  EXPECT_EQ(sin_deg(-90), sin_table[270]);
  EXPECT_EQ(cos_deg(-1), cos_table[359]);
  EXPECT_EQ(sin_deg(-360), sin_table[0]);
  EXPECT_EQ(sin_deg(-32768), sin_table[352]);  // -32768 = -92 * 360 + 352
}

TEST(Trig, EveryRowIsTheTruncatedProductOrOneBelowIt) {
  for (int i = 0; i < 360; ++i) {
    const double radians = i * std::numbers::pi / 180;
    // The 1e-9 only absorbs floating-point error; a row such as sin 90 is a full 1 below the exact
    // value.
    EXPECT_LE(std::abs(sin_table[i] - 10000 * std::sin(radians)), 1.0 + 1e-9) << i;
    EXPECT_LE(std::abs(cos_table[i] - 10000 * std::cos(radians)), 1.0 + 1e-9) << i;
    EXPECT_LE(std::abs(sin_table[i]), std::abs(10000 * std::sin(radians)) + 1e-9) << i;
  }
}

TEST(Trig, CosineIsTheShiftedSineExceptAtFiveRows) {
  for (int i = 0; i < 360; ++i) {
    const bool differs = i == 0 || i == 60 || i == 120 || i == 240 || i == 300;
    // Both directions are checked: the five rows must differ, so the cosine can't be replaced by a
    // shifted sine. Row 0 has 10000 against 9999.
    EXPECT_EQ(cos_table[i] != sin_table[(i + 90) % 360], differs) << i;
  }
}

TEST(Trig, ReducedTablesAreDividedBy79TowardZero) {
  int16_t sine[360], cosine[360];
  build_sin_cos_div79(sine, cosine);
  EXPECT_EQ(sine[90], 126);
  EXPECT_EQ(sine[1], 2);
  // -174 / 79 is about -2.2; rounding down would give -3.
  EXPECT_EQ(sine[181], -2);
  EXPECT_EQ(cosine[180], -126);
  EXPECT_EQ(cosine[91], -2);
  for (int i = 0; i < 360; ++i) {
    EXPECT_EQ(sine[i], sin_table[i] / 79) << i;
    EXPECT_EQ(cosine[i], cos_table[i] / 79) << i;
  }
}

}  // namespace

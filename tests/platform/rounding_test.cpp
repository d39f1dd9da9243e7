#include "platform/rounding.h"

#include <gtest/gtest.h>

namespace veltrum {
namespace {

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double v;
    int expected;
  };
  const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {62.5, 62}, {-0.5, 0}, {0.49999, 0}, {2.51, 3}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.expected) << c.v;
  // A rate of 15000 / 240 samples is 62.5 per minute: 62, not 63.
  EXPECT_EQ(RoundHalfEven(15000.0 / 240), 62);
}

TEST(Rounding, SinglePrecisionValueNearAHalfStaysBelowIt) {
  // 0.1 stored as a 32-bit real is slightly above 0.1: 25 * 0.1f is 2.5000000372..., which rounds to 3,
  // while the same product in doubles is exactly 2.5 and rounds to 2.
  const float tenth = 0.1f;
  EXPECT_EQ(RoundHalfEven(25 * static_cast<double>(tenth)), 3);
  EXPECT_EQ(RoundHalfEven(25 * 0.1), 2);
}

TEST(Rounding, TruncationGoesTowardZero) {
  EXPECT_EQ(TruncToZero(2.9), 2);
  EXPECT_EQ(TruncToZero(-2.9), -2);
  EXPECT_EQ(Wrap16(32768), -32768);
  EXPECT_EQ(Wrap16(-32769), 32767);
}

}  // namespace
}  // namespace veltrum

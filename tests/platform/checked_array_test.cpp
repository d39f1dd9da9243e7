/*
 * Exercises arrays indexed over a declared inclusive range and, with VELTRUM_CHECKED_ARRAYS on,
 * the abort just past either end.
 */
#include "platform/checked_array.h"

#include <gtest/gtest.h>

namespace veltrum {
namespace {

TEST(CheckedArray, KeepsItsIndexRange) {
  CheckedArray2<int, 1, 2, 0, 40> rr;
  rr[2][0] = 5;
  rr[2][40] = 7;
  EXPECT_EQ(rr[2][0], 5);
  EXPECT_EQ(rr[2][40], 7);
  // rr has no initialiser, so the zero expected here must come from the array's own construction.
  EXPECT_EQ(rr[1][0], 0);
  EXPECT_TRUE((CheckedArray<int, 0, 40>::InRange(0)));
  EXPECT_FALSE((CheckedArray<int, 1, 12>::InRange(13)));
}

#if defined(VELTRUM_CHECKED_ARRAYS) && VELTRUM_CHECKED_ARRAYS
TEST(CheckedArrayDeathTest, OutOfRangeAccessTraps) {
  CheckedArray<int, 1, 12> leads{};
  volatile int i = 13;
  EXPECT_DEATH(leads[i] = 1, "index 13 outside 1..12");
  volatile int z = 0;
  EXPECT_DEATH((void)leads[z], "index 0 outside 1..12");
}
#endif

}  // namespace
}  // namespace veltrum

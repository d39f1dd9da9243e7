/*
 * Checks a bounded string whose length byte is stored apart from its characters, so the two can
 * disagree.
 */
#include "platform/fixed_string.h"

#include <gtest/gtest.h>

namespace veltrum {
namespace {

TEST(FixedString, LengthByteLargerThanTheFieldIsClamped) {
  FixedString<5> s;
  s.chars = {'A', 'B', 'C', 'D', 'E'};
  s.len = 200;
  EXPECT_EQ(s.Length(), 5);
  EXPECT_EQ(s.Str(), "ABCDE");
}

TEST(FixedString, AssignCutsAndKeepsTheBytesBehindTheLength) {
  FixedString<4> s = FixedString<4>::From("WXYZ");
  s.Assign("ab");
  EXPECT_EQ(s.Str(), "ab");
  EXPECT_EQ(s.chars[2], 'Y');  // not significant, left as the buffer held it
  s.Assign("123456");
  EXPECT_EQ(s.Str(), "1234");
  // Emptiness follows the length byte alone: 1234 still fills the buffer.
  s.len = 0;
  EXPECT_TRUE(s.Empty());
}

}  // namespace
}  // namespace veltrum

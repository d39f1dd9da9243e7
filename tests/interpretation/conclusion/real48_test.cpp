// The 6-byte real of the rule files: exact decoding, nearest encoding with halves to even, the zero
// exponent, and the ends of the exponent range.
#include "interpretation/conclusion/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace veltrum {
namespace {

struct DecodeCase {
  const char* what;
  Real48Bytes bytes;
  double value;
};

TEST(Real48, DecodesKnownBytes) {
  const double maxValue = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  const DecodeCase cases[] = {
      {"zero exponent with garbage bytes is 0", {0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF}, 0.0},
      {"1.0", {0x81, 0, 0, 0, 0, 0}, 1.0},
      {"-2.5 = -1.25 * 2^1", {0x82, 0, 0, 0, 0, 0xA0}, -2.5},
      {"0.5", {0x80, 0, 0, 0, 0, 0}, 0.5},
      {"smallest, exponent byte 1", {0x01, 0, 0, 0, 0, 0}, std::ldexp(1.0, -128)},
      {"largest, exponent byte 255", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, maxValue},
      {"lowest fraction bit", {0x81, 0x01, 0, 0, 0, 0}, 1.0 + std::ldexp(1.0, -39)},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeReal48(c.bytes.data()), c.value) << c.what;
}

TEST(Real48, EncodesNearestWithHalvesToEven) {
  // 0.12 has no exact form: the encoding is the nearest 39-bit fraction.
  const auto b = EncodeReal48(0.12);
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)[0], 0x7D);  // 0.12 = 1.92 * 2^-4
  EXPECT_LE(std::fabs(DecodeReal48(b->data()) - 0.12), std::ldexp(1.0, -4 - 40));
  EXPECT_EQ(*EncodeReal48(-2.5), (Real48Bytes{0x82, 0, 0, 0, 0, 0xA0}));
  // Exactly half of the lowest fraction bit goes to the even neighbour.
  EXPECT_EQ(DecodeReal48(EncodeReal48(1.0 + std::ldexp(1.0, -40))->data()), 1.0);
  EXPECT_EQ(DecodeReal48(EncodeReal48(1.0 + 3 * std::ldexp(1.0, -40))->data()), 1.0 + std::ldexp(1.0, -38));
  // Rounding up across a power of two moves the exponent.
  EXPECT_EQ(*EncodeReal48(2.0 - std::ldexp(1.0, -41)), (Real48Bytes{0x82, 0, 0, 0, 0, 0}));
}

TEST(Real48, RangeEnds) {
  EXPECT_EQ(*EncodeReal48(0.0), Real48Bytes{});
  EXPECT_EQ(*EncodeReal48(-0.0), Real48Bytes{});
  EXPECT_EQ(*EncodeReal48(std::ldexp(1.0, -128)), (Real48Bytes{0x01, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*EncodeReal48(std::ldexp(1.0, -130)), Real48Bytes{});  // below the smallest: 0
  EXPECT_TRUE(EncodeReal48(std::ldexp(1.9, 126)));
  EXPECT_FALSE(EncodeReal48(std::ldexp(1.0, 127)));
  EXPECT_FALSE(EncodeReal48(std::ldexp(2.0 - std::ldexp(1.0, -45), 126)));  // rounds up to 2^127
  EXPECT_FALSE(EncodeReal48(NAN));
  EXPECT_FALSE(EncodeReal48(INFINITY));
}

TEST(Real48, RoundTrips) {
  std::mt19937_64 rng(20);
  for (int i = 0; i < 20000; ++i) {
    Real48Bytes b{};
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    if (b[0] == 0) b[0] = 1;
    const double v = DecodeReal48(b.data());
    EXPECT_EQ(*EncodeReal48(v), b) << v;
  }
  for (double v : {0.001, -0.00175, 0.555, 35.0, 1e-30, -1e30, 0.1, 0.3}) {
    const double back = DecodeReal48(EncodeReal48(v)->data());
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -40)) << v;
  }
}

}  // namespace
}  // namespace veltrum

// Fixed-point and integer fields of the trace lines and conclusion texts.
#include <gtest/gtest.h>

#include <limits>
#include <locale>

#include "platform/number_format.h"

namespace veltrum {
namespace {

struct FixedCase {
  double v;
  int w, d;
  const char* text;
};

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, Formats) {
  const FixedCase c = GetParam();
  EXPECT_EQ(FormatFixed(c.v, c.w, c.d), c.text) << c.v << ":" << c.w << ":" << c.d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    ::testing::Values(
        // Right-aligned in the field; the field widens when too small.
        FixedCase{0.396, 6, 3, " 0.396"}, FixedCase{12.5, 4, 1, "12.5"}, FixedCase{1234.567, 4, 2, "1234.57"},
        FixedCase{3.1, 0, 2, "3.10"}, FixedCase{3.1, -5, 2, "3.10"},
        // Negative values keep their sign inside the field.
        FixedCase{-1.25, 7, 2, "  -1.25"}, FixedCase{-0.6, 4, 1, "-0.6"}, FixedCase{-12.34, 3, 1, "-12.3"},
        // No decimals: no point, halves to the even whole number.
        FixedCase{62.5, 4, 0, "  62"}, FixedCase{63.5, 0, 0, "64"}, FixedCase{-2.5, 3, 0, " -2"},
        FixedCase{0.5, 1, 0, "0"}, FixedCase{7, 2, -1, " 7"},
        // A half at the last decimal goes to the even digit; a value just off the half goes its way.
        FixedCase{0.125, 0, 2, "0.12"}, FixedCase{0.375, 0, 2, "0.38"}, FixedCase{-0.625, 0, 2, "-0.62"},
        FixedCase{0.0625, 6, 3, " 0.062"}, FixedCase{0.1251, 0, 2, "0.13"}, FixedCase{2.675, 0, 2, "2.67"},
        // Zero and values that round to zero carry no sign.
        FixedCase{-0.0, 5, 2, " 0.00"}, FixedCase{-0.004, 0, 2, "0.00"}, FixedCase{-0.4, 2, 0, " 0"},
        FixedCase{0.0, 0, 0, "0"},
        FixedCase{std::numeric_limits<double>::infinity(), 5, 2, "  inf"},
        FixedCase{-std::numeric_limits<double>::infinity(), 0, 1, "-inf"}));

// "Fixed p.d" of the report texts: at most p significant digits, exactly d decimals, exponent form
// when the integer digits exceed p.
struct PrecisionCase {
  double v;
  int p, d;
  const char* text;
};

class FormatFixedPrecisionTest : public ::testing::TestWithParam<PrecisionCase> {};

TEST_P(FormatFixedPrecisionTest, Formats) {
  const PrecisionCase c = GetParam();
  EXPECT_EQ(FormatFixedPrecision(c.v, c.p, c.d), c.text) << c.v << ":" << c.p << "." << c.d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedPrecisionTest,
    ::testing::Values(
        // The decimals limit binds.
        PrecisionCase{0.1234, 5, 3, "0.123"}, PrecisionCase{72.4, 3, 0, "72"}, PrecisionCase{35.25, 4, 1, "35.2"},
        PrecisionCase{0.00049, 5, 3, "0.000"}, PrecisionCase{-12.34, 4, 1, "-12.3"},
        // The significant digits bind; the decimals are filled with zeros.
        PrecisionCase{72.44, 3, 2, "72.40"}, PrecisionCase{1234.567, 5, 3, "1234.600"}, PrecisionCase{12.5, 2, 1, "12.0"},
        PrecisionCase{999.6, 3, 1, "1E3"}, PrecisionCase{99.96, 3, 2, "100.00"},
        // Too many integer digits: exponent form of p significant digits.
        PrecisionCase{12345, 3, 0, "1.23E4"}, PrecisionCase{100, 2, 0, "1E2"}, PrecisionCase{-45000000, 2, 1, "-4.5E7"},
        PrecisionCase{125, 2, 0, "1.2E2"},
        // Zero, and what rounds to zero, without a sign.
        PrecisionCase{0, 5, 3, "0.000"}, PrecisionCase{-0.2, 2, 0, "0"}));

TEST(FormatFixedTest, LargestValuesFitAtManyDecimals) {
  const std::string s = FormatFixed(-std::numeric_limits<double>::max(), 0, 2000);
  EXPECT_EQ(s.substr(0, 4), "-179");
  EXPECT_EQ(s.size(), 1u + 309u + 1u + 160u);  // sign, 309 digits, point, the most decimals kept
}

// A locale with a decimal comma, installed as the global C++ locale, must not reach the output.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(FormatFixedTest, PointInAnyLocale) {
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const std::string s = FormatFixed(1.5, 0, 1);
  std::locale::global(old);
  EXPECT_EQ(s, "1.5");
}

struct IntCase {
  std::int64_t v;
  int n;
  const char* text;
};

class FormatIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(FormatIntTest, Formats) {
  const IntCase c = GetParam();
  EXPECT_EQ(FormatInt(c.v, c.n), c.text) << c.v << ":" << c.n;
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatIntTest,
                         ::testing::Values(IntCase{7, 3, "  7"}, IntCase{-7, 3, " -7"}, IntCase{12345, 3, "12345"},
                                           IntCase{0, 0, "0"}, IntCase{-900, 4, "-900"}, IntCase{15, -2, "15"},
                                           IntCase{std::numeric_limits<std::int64_t>::min(), 0,
                                                   "-9223372036854775808"}));

}  // namespace
}  // namespace veltrum

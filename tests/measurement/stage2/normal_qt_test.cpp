// The normal QT for the heart rate, sex and age: the formula, the fixed values of fast rates, the
// step for a slowest rate well below the mean, the caps by age and the rounding to samples.
#include <gtest/gtest.h>

#include <string>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage2/normal_qt.h"
#include "tests/measurement/analysis_fixture.h"

namespace veltrum {
namespace {

// Written as byte escapes, so the bytes under test do not depend on the encoding in which this
// source is saved.
const std::string kMan866 = "\x8C";       // "М" in code page 866
const std::string kManLower866 = "\xAC";  // "м"
const std::string kWoman866 = "\x86";     // "Ж"
const std::string kMan1251 = "\xCC";      // "М" stored unconverted in 1251

// The two rates differ only in the cases about the slowest rate; elsewhere they are equal, which
// keeps that step out of the result.
struct QtCase {
  const char* what;
  int css, micss;
  std::string sex;
  int age;
  // Kept as an integer so that a case states the rounded value exactly; the test divides by 100 to
  // get seconds.
  int hundredths;  // QTNorm * 100
  // Hundredths times 2.5, at 250 samples per second, with halves going to the even number: 43
  // gives 107.5 and so 108, while 33 gives 82.5 and so 82.
  int samples;     // QTNormSamples
};

class NormalQtTest : public ::testing::TestWithParam<QtCase> {};

TEST_P(NormalQtTest, NormalQtOfRateSexAndAge) {
  const QtCase& c = GetParam();
  // NormalQT takes its input from globals and the fixture resets nothing, so each case has to
  // write all four values or it would inherit those of the case before.
  Arrays().Css = static_cast<std::int16_t>(c.css);
  Arrays().micss = static_cast<std::int16_t>(c.micss);
  Glob().AnIsh.POL.Assign(c.sex);
  Glob().AnAge = static_cast<std::int16_t>(c.age);
  NormalQT();
  EXPECT_DOUBLE_EQ(Arrays().QTNorm, c.hundredths / 100.0);
  EXPECT_EQ(Glob().QTNormSamples, c.samples);
}

// Several cases sit in pairs on either side of a limit: 135 and 136 per minute, ages 14 and 15,
// and slowest rates of 67/75 = 0.893 and 72/80 = 0.9 exactly. The first of that last pair gives 34
// where equal rates of 75 give 33. At 30 per minute the formula exceeds every cap, so those cases
// show the cap alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalQtTest,
    ::testing::Values(
        QtCase{"woman of 40 at 60", 60, 60, kWoman866, 40, 40, 100},
        QtCase{"man of 40 at 60: 92.5 samples to the even 92", 60, 60, kMan866, 40, 37, 92},
        QtCase{"woman at 150", 150, 150, kWoman866, 40, 27, 68},
        QtCase{"man at 150: 62.5 to 62", 150, 150, kMan866, 40, 25, 62},
        QtCase{"child of 5 at 30: 52 capped", 30, 30, kWoman866, 5, 46, 115},
        QtCase{"adult at 30: capped", 30, 30, kWoman866, 40, 50, 125},
        QtCase{"man at 75: 82.5 to 82", 75, 75, kMan866, 40, 33, 82},
        QtCase{"lower-case letter", 75, 75, kManLower866, 40, 33, 82},
        QtCase{"letter stored in 1251", 75, 75, kMan1251, 40, 33, 82},
        QtCase{"no letter", 75, 75, "", 40, 36, 90},
        QtCase{"girl of 14: short group", 75, 75, kWoman866, 14, 33, 82},
        QtCase{"slowest rate below 0.9 of the mean", 75, 67, kMan866, 40, 34, 85},
        QtCase{"slowest rate at 0.9 of the mean", 80, 72, kMan866, 40, 32, 80},
        QtCase{"135: still the formula", 135, 135, kWoman866, 40, 27, 68},
        QtCase{"136: fixed value", 136, 136, kMan866, 40, 25, 62},
        QtCase{"170", 170, 170, kWoman866, 40, 26, 65},
        QtCase{"180", 180, 180, kMan866, 40, 24, 60},
        QtCase{"190", 190, 190, kWoman866, 40, 24, 60},
        QtCase{"200", 200, 200, kMan866, 40, 22, 55},
        QtCase{"infant: cap 40", 30, 30, kWoman866, 1, 40, 100},
        QtCase{"age 3: cap 43", 30, 30, kWoman866, 3, 43, 108},
        QtCase{"age 15: long group, cap 48", 30, 30, kWoman866, 15, 48, 120},
        QtCase{"no heart rate: the cap", 0, 0, kMan866, 40, 50, 125}),
    [](const ::testing::TestParamInfo<QtCase>& p) { return test::CaseName(p.param.what); });

}  // namespace
}  // namespace veltrum

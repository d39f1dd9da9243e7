// Whole-ECG features of synthetic records: the generator draws an axis, low voltage, alternans or a
// rate, the QRS amplitudes are read off the drawn signal (tests/interpretation/analysis/stage4_fixture.h) and
// the late stage-4 steps give the codes.
#include <gtest/gtest.h>

#include <cmath>

#include "interpretation/analysis/stage4_steps.h"
#include "stage4_fixture.h"
#include "simulation/synthesize.h"

namespace veltrum {
namespace {

// Each test turns generator options into a synthetic record, loads it into the shared analysis
// tables, runs the late steps once and checks finding codes in the current measurement record.
// Axis, voltage and alternans go through one helper, because their codes need QRS amplitudes. The
// rate test loads the record itself, since it must change the age between loading and computing.
// All state is global, so every run relies on the reset inside the loader.
TMeasRec& M() { return Glob().CurMeas; }

// Loading must precede measuring, because the loader blanks the tables and CurMeas that the
// measurement fills. A failed assertion leaves only this helper; the caller's expectations still
// run.
void RunLateSteps(const synth::SynthOptions& o) {
  const synth::SynthResult s = synth::Synthesize(o);
  ASSERT_TRUE(s.Error.empty()) << s.Error;
  test::LoadSynthetic(s, o);
  test::MeasureQrsFromSignal(s);
  ComputeLateFeatures();
}

struct AxisCase {
  double deg;
  int cls;
};

class SyntheticAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(SyntheticAxisTest, AngleWithinAFewDegreesAndItsClass) {
  synth::SynthOptions o;
  o.AxisDeg = GetParam().deg;
  RunLateSteps(o);
  EXPECT_NEAR(M().TC[0][pmAxis], GetParam().deg, 3);
  EXPECT_EQ(M().Tp0[ftAxis], GetParam().cls);
}

INSTANTIATE_TEST_SUITE_P(Frontal, SyntheticAxisTest,
                         ::testing::Values(AxisCase{150, 1}, AxisCase{105, 2}, AxisCase{80, 3}, AxisCase{50, 4},
                                           AxisCase{15, 5}, AxisCase{-15, 6}, AxisCase{-60, 7}));

struct VoltageCase {
  double limb, chest;
  int code;
};

class SyntheticVoltageTest : public ::testing::TestWithParam<VoltageCase> {};

// With both groups at 0.4 the expected code is 2, the same as for the limb leads alone, so 3 means
// chest leads only.
TEST_P(SyntheticVoltageTest, LowVoltageOfTheScaledLeads) {
  synth::SynthOptions o;
  o.LimbScale = GetParam().limb;
  o.ChestScale = GetParam().chest;
  RunLateSteps(o);
  EXPECT_EQ(M().Tp0[ftLowVoltage], GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Scales, SyntheticVoltageTest,
                         ::testing::Values(VoltageCase{1, 1, 1}, VoltageCase{0.4, 1, 2}, VoltageCase{1, 0.4, 3},
                                           VoltageCase{0.4, 0.4, 2}));

TEST(SyntheticFeatures, AlternansOfEverySecondQrs) {
  synth::SynthOptions o;
  o.Alternans = 0.35;
  RunLateSteps(o);
  EXPECT_EQ(M().Tp0[ftAlternans], 2);
  o.Alternans = 0.1;  // within the allowance of a lead
  // The reload blanks the findings, so the 2 from the first run cannot carry over.
  RunLateSteps(o);
  EXPECT_NE(M().Tp0[ftAlternans], 2);
}

struct RateCase {
  double rate;
  int age;
  int cls;
};

class SyntheticRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(SyntheticRateTest, BradyAndTachycardia) {
  synth::SynthOptions o;
  o.HeartRate = GetParam().rate;
  const synth::SynthResult s = synth::Synthesize(o);
  test::LoadSynthetic(s, o);
  // Set after loading, which resets the age to 40, and before the steps that read it. Age matters:
  // 75 at 40 years is class 1, yet 80 at 5 years is class 2.
  Glob().AnAge = static_cast<std::int16_t>(GetParam().age);
  ComputeLateFeatures();
  EXPECT_EQ(M().TC[0][pmHR], std::round(GetParam().rate));
  EXPECT_EQ(M().Tp0[ftBradyTachy], GetParam().cls);
}

INSTANTIATE_TEST_SUITE_P(Rates, SyntheticRateTest,
                         ::testing::Values(RateCase{45, 40, 2}, RateCase{75, 40, 1}, RateCase{120, 40, 3},
                                           RateCase{100, 5, 1}, RateCase{80, 5, 2}, RateCase{115, 5, 3}));

}  // namespace
}  // namespace veltrum

// The generator's T forms, U-wave scale and flutter conduction: every T form ends exactly where the
// truth says, the forms have their signs, and N:1 flutter puts N waves of the period in every interval.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "archive/glob.h"
#include "tests/simulation/synth_make.h"
#include "simulation/synthesize.h"
#include "simulation/truth_json.h"

namespace veltrum::synth {
namespace {

// Sample t of lead l of the stored ECG.
int Sample(const SynthResult& r, int lead, int t) { return r.Ecg[lead][t]; }

// The parameter is the T form under test; the instantiation below runs the body once for each of
// five forms.
class TFormTest : public ::testing::TestWithParam<TShape> {};

// Two ECGs differ only in the T form. The second leaves TWave at its default and supplies the
// reference amplitudes for the first.
TEST_P(TFormTest, TEndsExactlyWhereTheTruthSays) {
  SynthOptions o;
  // The slow rate makes a beat last 1.5 s, and with no U wave the baseline after T stays at zero,
  // which the sample check past T.Off relies on.
  o.HeartRate = 40;
  o.UScale = 0;
  o.TWave = GetParam();
  const SynthResult r = Make(o);
  const SynthResult table = Make(SynthOptions{.HeartRate = 40, .UScale = 0});
  for (const TruthBeat& b : r.Truth.Beats) {
    if (b.R == 0 || b.T.Off >= 2500) continue;  // a T cut by the record's end shows only in part
    // Gathered over all leads, since a small T can round to 0 in its last samples; one lead still
    // moving there is enough.
    bool endMoves = false;
    for (int k = 1; k <= kRecordedCount; ++k) {
      const int l = RecordedLead(k);
      // T.Off is the last sample of the wave, inclusive, so the next one must be back at zero.
      EXPECT_EQ(Sample(r, l, b.T.Off + 1), 0) << "lead " << l;
      endMoves = endMoves || Sample(r, l, b.T.Off) != 0 || Sample(r, l, b.T.Off - 1) != 0;
      const double t = table.Truth.Beats.front().Amps[l].T;  // the table's T of the lead
      const int apex = Sample(r, l, b.T.Peak);
      // A table T of -30 must peak at +30 for kPositive and at -30 for kNegative. The margin of 1
      // covers rounding to whole units. The table and biphasic forms get no apex check here.
      switch (GetParam()) {
        case TShape::kPositive: EXPECT_NEAR(apex, std::fabs(t), 1) << "lead " << l; break;
        case TShape::kNegative: EXPECT_NEAR(apex, -std::fabs(t), 1) << "lead " << l; break;
        case TShape::kFlat: EXPECT_NEAR(apex, kFlatTPart * t, 1) << "lead " << l; break;
        default: break;
      }
      // The truth holds unrounded amplitudes, hence the tight margin. For kBiphasic it keeps the
      // table's T, which the next test uses as the sign of the first lobe.
      EXPECT_NEAR(b.Amps[l].T, GetParam() == TShape::kPositive   ? std::fabs(t)
                               : GetParam() == TShape::kNegative ? -std::fabs(t)
                               : GetParam() == TShape::kFlat     ? kFlatTPart * t
                                                                 : t,
                  1e-9);
    }
    // Without this, a T that ended too early would also pass the zero check. A flat T may round to
    // nothing there, so it is exempt.
    EXPECT_TRUE(endMoves || GetParam() == TShape::kFlat) << "T of the beat at " << b.R;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, TFormTest,
                         ::testing::Values(TShape::kTable, TShape::kPositive, TShape::kNegative, TShape::kBiphasic,
                                           TShape::kFlat),
                         [](const ::testing::TestParamInfo<TShape>& p) { return std::string(TShapeName(p.param)); });

TEST(SynthTForm, BiphasicTTurnsOverHalfway) {
  SynthOptions o;
  o.HeartRate = 40;
  o.UScale = 0;
  o.TWave = TShape::kBiphasic;
  const SynthResult r = Make(o);
  const TruthBeat& b = r.Truth.Beats[1];
  // These points fall inside the two lobes: On 100 and Off 180 give 120 and 160, either side of
  // the turn at 140.
  const int quarter = b.T.On + (b.T.Off - b.T.On) / 4, threeQuarters = b.T.On + 3 * (b.T.Off - b.T.On) / 4;
  for (int k = 1; k <= kRecordedCount; ++k) {
    const int l = RecordedLead(k);
    const double t = b.Amps[l].T;
    // In a lead this small, rounding weighs too much for the sign and height checks, and a T of 0
    // could never pass them.
    if (std::fabs(t) < 10) continue;
    EXPECT_GT(Sample(r, l, quarter) * t, 0) << "lead " << l;        // the first lobe has the table's sign
    EXPECT_LT(Sample(r, l, threeQuarters) * t, 0) << "lead " << l;  // the second the other
    // The margin is wide because the sampled point need not be the lobe's exact peak.
    EXPECT_NEAR(std::abs(Sample(r, l, threeQuarters)), kBiphasicSecondLobe * std::fabs(t), 0.35 * std::fabs(t));
  }
}

TEST(SynthTForm, UScaleSetsTheUWaves) {
  SynthOptions o;
  o.HeartRate = 40;
  o.UScale = 0;
  // A scale of zero removes the wave from the truth altogether; it is not listed with zero height.
  EXPECT_FALSE(Make(o).Truth.Beats[1].U.Present);
  o.UScale = 2;
  const SynthResult r = Make(o);
  const TruthBeat& b = r.Truth.Beats[1];
  ASSERT_TRUE(b.U.Present);
  EXPECT_NEAR(Sample(r, kLeadII, b.U.Peak), 2 * DefaultSinusAmps()[2].U, 1);
}

// The period is in samples, the ratio in waves per RR interval: 50 and 3 give an RR of 150.
struct RatioCase {
  int period, ratio;
};

class FlutterRatioTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(FlutterRatioTest, IntervalHoldsRatioWavesOfThePeriod) {
  SynthOptions o;
  o.Flutter = true;
  o.FlutterPeriod = GetParam().period;
  o.FlutterRatio = GetParam().ratio;
  const SynthResult r = Make(o);
  EXPECT_EQ(r.Truth.NominalRR, GetParam().period * GetParam().ratio);
  EXPECT_EQ(r.Truth.FlutterRatio, GetParam().ratio);
  for (std::size_t k = 1; k < r.Truth.Beats.size(); ++k)
    EXPECT_EQ(r.Truth.Beats[k].R - r.Truth.Beats[k - 1].R, GetParam().period * GetParam().ratio);
  // Onsets are compared across the whole record, so a sawtooth that restarted at a beat would
  // fail.
  for (std::size_t k = 1; k < r.Truth.FlutterWaves.size(); ++k)
    EXPECT_EQ(r.Truth.FlutterWaves[k].Span.On - r.Truth.FlutterWaves[k - 1].Span.On, GetParam().period);
  // Without the beats' waves the sawtooth alone shows, in every examined lead (I, II, III, aVR, aVL,
  // aVF, V1, V2, V6) at least 3 units deep.
  SynthOptions bare = o;
  // Sinus is indexed by k itself, while samples are read by the lead number RecordedLead(k)
  // returns.
  for (int k = 1; k <= kRecordedCount; ++k) bare.Sinus[k] = WaveAmps{};
  const SynthResult f = Make(bare);
  const WaveSpan& w = f.Truth.FlutterWaves[3].Span;
  // The absolute value lets the wave point up or down, depending on the lead.
  for (int l : {1, 2, 3, 4, 5, 6, 7, 8, 12}) EXPECT_GE(std::abs(Sample(f, l, w.Peak)), 3) << "lead " << l;
  const nlohmann::json j = nlohmann::json::parse(TruthToJson(r.Truth));
  EXPECT_EQ(j["flutter_period"], GetParam().period);
  EXPECT_EQ(j["flutter_ratio"], GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(Ratios, FlutterRatioTest,
                         ::testing::Values(RatioCase{50, 2}, RatioCase{50, 3}, RatioCase{50, 4}, RatioCase{60, 2},
                                           RatioCase{60, 3}, RatioCase{60, 4}, RatioCase{70, 2}, RatioCase{70, 3},
                                           RatioCase{70, 4}));

TEST(SynthTForm, WaveFormOptionsOutOfRangeAreRefused) {
  // The lambdas capture nothing, so they convert to plain function pointers; each spoils fresh
  // default options.
  struct Case {
    const char* what;
    void (*set)(SynthOptions&);
  } cases[] = {{"ratio without flutter", [](SynthOptions& o) { o.FlutterRatio = 2; }},
               {"ratio 9", [](SynthOptions& o) { o.Flutter = true; o.FlutterRatio = 9; }},
               {"negative U", [](SynthOptions& o) { o.UScale = -1; }},
               {"U not a number", [](SynthOptions& o) { o.UScale = std::numeric_limits<double>::quiet_NaN(); }}};
  // NaN needs its own case: every ordering comparison with it is false, so a bare test for
  // negative values would let it through.
  for (const Case& c : cases) {
    SynthOptions o;
    c.set(o);
    EXPECT_NE(Synthesize(o).Error, "") << c.what;
  }
  TShape t = TShape::kTable;
  EXPECT_TRUE(ParseTShape("biphasic", t));
  EXPECT_EQ(t, TShape::kBiphasic);
  // A refused name must leave the output as the previous call set it.
  EXPECT_FALSE(ParseTShape("wavy", t));
  EXPECT_EQ(t, TShape::kBiphasic);
}

}  // namespace
}  // namespace veltrum::synth

// Synthetic beats through the preparation, stages 1 and 2 and every recogniser of a complex (the chain
// harness): the S, R', J, T, U and hidden-P points and the QRS and ST measures of every measured cycle
// against the generator's truth, for each QRS, ST and T form the generator draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/rounding.h"
#include "tests/measurement/stage3/recognition_chain.h"

namespace veltrum {
namespace {

// Leads looked at: II, V2 and V5 (a limb lead, a chest lead with a deep S, a tall-R chest lead).
const std::vector<int> kLeads = {2, 8, 11};

using Check = std::function<void(int lead, const synth::TruthBeat& t, const std::string& where)>;

/// Runs every complex of the looked-at leads in the cycles 2.. that stage 2 measured; checks that each
/// is recognised, that its J lies within 4 samples of the truth's QRS end, and then `check`.
int ForEachComplex(const synth::SynthOptions& o, const Check& check, const std::vector<int>& leads = kLeads) {
  test::RecognitionChain chain(o);
  EXPECT_TRUE(chain.Ok());
  if (!chain.Ok()) return 0;
  const AnalysisArrays& a = Arrays();
  int measured = 0;
  for (int k = 2; k <= a.Cikl[1]; ++k) {
    const synth::TruthBeat* t = chain.Truth(1, k);
    if (t == nullptr || !chain.TEndFound(1, k)) continue;
    for (int lead : leads) {
      chain.RecognizeComplex(1, lead, k);
      const std::string where = LeadNames()[lead].Str() + " cycle " + std::to_string(k);
      EXPECT_EQ(a.RecogFail[lead][k], 0) << where;
      EXPECT_NEAR(a.RefPts[lead][k][13], t->Qrs.Off, 4) << where << ": J";
      check(lead, *t, where);
      ++measured;
    }
  }
  EXPECT_GE(measured, 4 * static_cast<int>(leads.size()));
  return measured;
}

const auto& Pts(int lead, int k) { return Arrays().RefPts[lead][k]; }
double C3(int lead, int k, int i) { return Arrays().C3[lead][k][i]; }
int P3(int lead, int k, int i) { return Arrays().P3[lead][k][i]; }
int CycleOf(const synth::TruthBeat& t) {
  const AnalysisArrays& a = Arrays();
  for (int k = 1; k <= a.Cikl[1]; ++k)
    if (t.R >= a.X6[1][k] && t.R <= a.QrsEnd[1][k]) return k;
  return 0;
}

// ---- QRS forms.

// The table's QRS: Rs in II and V5 (an S of 0.2 mV), RS in V2; the S nadir at the truth's.
TEST(RightSideChainTest, TableQrsHasItsSAndJ) {
  ForEachComplex({}, [](int lead, const synth::TruthBeat& t, const std::string& where) {
    const int k = CycleOf(t);
    EXPECT_NEAR(Pts(lead, k)[12], t.Forms.S.Peak, 2) << where << ": S nadir";
    EXPECT_EQ(Pts(lead, k)[11], 0) << where;
    EXPECT_EQ(P3(lead, k, 3), 2) << where;  // one R
    EXPECT_EQ(P3(lead, k, 4), 3) << where;  // S present
    EXPECT_NEAR(C3(lead, k, 9), -t.Amps[lead].S / 10, 0.4) << where << ": S amplitude";
  });
}

// rSR': r at point 9, the S between at point 10, R' at point 11; shape code 6 = 5 marks it.
TEST(RightSideChainTest, RsrPrimeHasFirstSAndSecondR) {
  synth::SynthOptions o;
  o.QrsShape = synth::QrsForm::kRsr;
  ForEachComplex(o, [](int lead, const synth::TruthBeat& t, const std::string& where) {
    const int k = CycleOf(t);
    EXPECT_NEAR(Pts(lead, k)[9], t.Forms.R.Peak, 1) << where << ": r";
    EXPECT_NEAR(Pts(lead, k)[10], t.Forms.S.Peak, 2) << where << ": S";
    EXPECT_NEAR(Pts(lead, k)[11], t.Forms.R2.Peak, 2) << where << ": R'";
    EXPECT_EQ(P3(lead, k, 6), 5) << where;
    EXPECT_EQ(P3(lead, k, 3), 2) << where;
    EXPECT_GT(C3(lead, k, 6), C3(lead, k, 5)) << where << ": R' above r";
  });
}

// QS: no R wave (point 9 0, shape code 3 = 1); the one negative wave's nadir is the last S.
TEST(RightSideChainTest, QsHasNoRWave) {
  synth::SynthOptions o;
  o.QrsShape = synth::QrsForm::kQs;
  o.QrsFormLeads = {2, 8, 11};
  ForEachComplex(o, [](int lead, const synth::TruthBeat& t, const std::string& where) {
    const int k = CycleOf(t);
    EXPECT_EQ(Pts(lead, k)[9], 0) << where;
    EXPECT_EQ(Pts(lead, k)[7], 0) << where;
    EXPECT_EQ(P3(lead, k, 3), 1) << where;
    EXPECT_NEAR(Pts(lead, k)[12], t.Forms.Q.Peak, 2) << where << ": QS nadir";
    EXPECT_NEAR(C3(lead, k, 10), -t.Amps[lead].Q / 10, 0.5) << where << ": depth";
  });
}

// A notched R (a shelf on its downstroke): one R, shape code 6 = 6.
TEST(RightSideChainTest, NotchedRIsMarked) {
  synth::SynthOptions o;
  o.QrsShape = synth::QrsForm::kNotched;
  o.QrsMs = 120;
  ForEachComplex(o, [](int lead, const synth::TruthBeat& t, const std::string& where) {
    const int k = CycleOf(t);
    EXPECT_NEAR(Pts(lead, k)[9], t.Forms.R.Peak, 1) << where;
    EXPECT_EQ(Pts(lead, k)[11], 0) << where;
    EXPECT_EQ(P3(lead, k, 6), 6) << where;
    EXPECT_EQ(P3(lead, k, 3), 2) << where;
  });
}

// ---- ST forms.

struct StCase {
  std::string name;
  synth::StForm form;
  double level;               // units at J
  double rate;
  double stLo, stHi;          // ST level C(12), 0.1 mV
  double slopeLo, slopeHi;    // ST slope C(19), degrees
};

class StFormTest : public ::testing::TestWithParam<StCase> {};

// The ST level C(12) is the height at J, of a flat stretch near it or of the kink, so a sloping ST
// measures between its J level and the level further on. Looked at in II and V5; V2's deep S and tall
// T bend its base line. The kinked ST is looked at in V3 and V4, whose S lies well below the depressed
// ST: where the S is hardly deeper than the ST (II, V5), the end of the S upstroke is itself read as
// a hump of the ST.
TEST_P(StFormTest, LevelAndSlope) {
  const StCase& c = GetParam();
  synth::SynthOptions o;
  o.HeartRate = c.rate;
  o.StShape = c.form;
  o.StLevel = c.level;
  const bool kinked = c.form == synth::StForm::kKinked;
  ForEachComplex(
      o,
      [&c, kinked](int lead, const synth::TruthBeat& t, const std::string& where) {
        const int k = CycleOf(t);
        EXPECT_GE(C3(lead, k, 12), c.stLo) << where << ": ST level";
        EXPECT_LE(C3(lead, k, 12), c.stHi) << where << ": ST level";
        EXPECT_GE(C3(lead, k, 19), c.slopeLo) << where << ": ST slope";
        EXPECT_LE(C3(lead, k, 19), c.slopeHi) << where << ": ST slope";
        EXPECT_GT(Pts(lead, k)[16], 0) << where;
        if (kinked) {
          EXPECT_NEAR(Pts(lead, k)[14], t.Forms.StKink.Peak, 6) << where << ": kink";
          EXPECT_LT(C3(lead, k, 20), 0) << where << ": the first half falls, the second rises";
        }
      },
      kinked ? std::vector<int>{9, 10} : std::vector<int>{2, 11});
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StFormTest,
    ::testing::Values(StCase{"Elevation", synth::StForm::kHorizontal, 20, 75, 1.5, 2.5, -10, 10},
                      StCase{"Depression", synth::StForm::kHorizontal, -15, 75, -2.0, -1.0, -10, 10},
                      StCase{"UpslopingDepression", synth::StForm::kUpsloping, -15, 75, -2.0, 0, 15, 45},
                      StCase{"UpslopingElevation", synth::StForm::kUpsloping, 20, 75, 1.5, 4.0, 15, 45},
                      StCase{"DownslopingDepression", synth::StForm::kDownsloping, -10, 50, -2.0, -0.5, -15, -1},
                      StCase{"Kinked", synth::StForm::kKinked, -15, 50, -2.5, -1.0, -10, 10}),
    [](const auto& p) { return p.param.name; });

// ---- T and U waves.

// Apex of the lobes of a biphasic T as the generator draws them.
void BiphasicLobes(const synth::TruthBeat& t, int& first, int& second) {
  const int mid = t.T.On + RoundHalfEven(0.5 * (t.T.Off - t.T.On));
  first = (t.T.On + mid) / 2;
  second = (mid + 1 + t.T.Off) / 2;
}

struct TCase {
  std::string name;
  synth::TShape shape;
  double rate;
};

class TFormTest : public ::testing::TestWithParam<TCase> {};

// Apexes within one block centre (5 samples) of the truth, the T end within 8 samples; the amplitudes
// on the side of each phase.
TEST_P(TFormTest, PhasesAndEnd) {
  const TCase& c = GetParam();
  synth::SynthOptions o;
  o.HeartRate = c.rate;
  o.TWave = c.shape;
  o.UScale = 0;
  ForEachComplex(o, [&c](int lead, const synth::TruthBeat& t, const std::string& where) {
    const int k = CycleOf(t);
    const auto& p = Pts(lead, k);
    const double amp = t.Amps[lead].T;
    switch (c.shape) {
      case synth::TShape::kBiphasic: {
        int first = 0, second = 0;
        BiphasicLobes(t, first, second);
        EXPECT_NEAR(p[16], first, 5) << where;
        EXPECT_NEAR(p[17], second, 5) << where;
        EXPECT_GT(C3(lead, k, 13), 0) << where;
        EXPECT_GT(C3(lead, k, 14), 0) << where;
        break;
      }
      case synth::TShape::kFlat:
        EXPECT_LT(C3(lead, k, 13) + C3(lead, k, 14), 1.0) << where << ": below 0.1 mV";
        return;  // a flat T has no end to speak of
      default:
        EXPECT_NEAR(p[16], t.T.Peak, 5) << where;
        EXPECT_EQ(p[17], 0) << where;
        EXPECT_NEAR(C3(lead, k, amp > 0 ? 13 : 14), std::fabs(amp) / 10, 0.6) << where;
        EXPECT_EQ(C3(lead, k, amp > 0 ? 14 : 13), 0) << where;
    }
    EXPECT_NEAR(p[18], t.T.Off, 8) << where << ": T end";
    EXPECT_NEAR(C3(lead, k, 29) * 250, t.T.Off - t.Qrs.On, 10) << where << ": QT";
  });
}

INSTANTIATE_TEST_SUITE_P(Forms, TFormTest,
                         ::testing::Values(TCase{"Positive", synth::TShape::kPositive, 75},
                                           TCase{"Negative", synth::TShape::kNegative, 75},
                                           TCase{"Biphasic", synth::TShape::kBiphasic, 50},
                                           TCase{"Flat", synth::TShape::kFlat, 75}),
                         [](const auto& p) { return p.param.name; });

// A biphasic T starting negative (aVR, where the table's T is inverted): the first phase negative.
TEST(RightSideChainTest, BiphasicTNegativeFirst) {
  synth::SynthOptions o;
  o.HeartRate = 50;
  o.TWave = synth::TShape::kBiphasic;
  o.UScale = 0;
  test::RecognitionChain chain(o);
  ASSERT_TRUE(chain.Ok());
  int measured = 0;
  for (int k = 2; k <= Arrays().Cikl[1]; ++k) {
    const synth::TruthBeat* t = chain.Truth(1, k);
    if (t == nullptr || !chain.TEndFound(1, k)) continue;
    chain.RecognizeComplex(1, kLeadAVR, k);
    int first = 0, second = 0;
    BiphasicLobes(*t, first, second);
    EXPECT_EQ(Arrays().RecogFail[kLeadAVR][k], 0) << k;
    EXPECT_NEAR(Pts(kLeadAVR, k)[16], first, 5) << k;
    EXPECT_NEAR(Pts(kLeadAVR, k)[17], second, 5) << k;
    EXPECT_EQ(Glob().WorkSign, -1) << k;
    ++measured;
  }
  EXPECT_GE(measured, 4);
}

// A U wave of 0.1 mV or more after an upright T: apex and end at the truth's; none without U waves.
TEST(RightSideChainTest, UWavePresentAndAbsent) {
  for (double scale : {3.0, 0.0}) {
    synth::SynthOptions o;
    o.TWave = synth::TShape::kPositive;
    o.UScale = scale;
    ForEachComplex(o, [scale](int lead, const synth::TruthBeat& t, const std::string& where) {
      const int k = CycleOf(t);
      const auto& p = Pts(lead, k);
      if (scale == 0) {
        EXPECT_EQ(p[19], 0) << where;
        EXPECT_EQ(p[20], p[18]) << where;
        return;
      }
      EXPECT_NEAR(p[19], t.U.Peak, 3) << where << ": U apex";
      EXPECT_NEAR(p[20], t.U.Off, 5) << where << ": U end";
    });
  }
}

// A narrow P (40 ms) on the end of every T: found in II as a hidden P with its apex and amplitude.
TEST(RightSideChainTest, HiddenPOnTheT) {
  synth::SynthOptions o;
  o.PMs = 40;
  o.PInT = 0.9;
  o.UScale = 0;
  ForEachComplex(o, [](int lead, const synth::TruthBeat& t, const std::string& where) {
    if (lead != 2) return;
    const int k = CycleOf(t);
    EXPECT_NEAR(Arrays().PApexInT[lead][k], t.Forms.HiddenP.Peak, 3) << where;
    EXPECT_NEAR(Arrays().PAmpInT[lead][k], t.Amps[lead].P, 4) << where;
    EXPECT_LT(Arrays().POnsetInT[lead][k], Arrays().PApexInT[lead][k]) << where;
  });
  o.PInT = -1;
  ForEachComplex(o, [](int lead, const synth::TruthBeat& t, const std::string& where) {
    EXPECT_EQ(Arrays().PApexInT[lead][CycleOf(t)], 0) << where;
  });
}

}  // namespace
}  // namespace veltrum

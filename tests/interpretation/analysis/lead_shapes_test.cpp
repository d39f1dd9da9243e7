// Lead shape codes: the T table and the flat-T check, the R and S bands, the cycle votes, the failed
// complex, the medoids and verification mode, and the T code derived again under noise.
#include <gtest/gtest.h>

#include "interpretation/analysis/lead_shapes.h"
#include "interpretation/analysis/row_leads.h"
#include "stage4_fixture.h"

namespace veltrum {
namespace {

using test::Columns29;

constexpr int kCycles = 8;

TMeasRec& M() { return Glob().CurMeas; }

// A plain complex: one R (first R = R) and S as given, no Q, T+ / T- / ST-T as given, ST 0, T
// sharpness 100.
Columns29 Complex(double r, double s, double tPlus, double tMinus, double stt = 0) {
  Columns29 v{};
  v[pmR] = v[pmR1] = r;
  v[pmS] = s;
  v[pmTPlus] = tPlus;
  v[pmTMinus] = tMinus;
  v[pmSTT] = stt;
  v[pmTSharp] = 100;
  v[pmQRS] = 0.09;
  v[pmPQ] = 0.16;
  return v;
}

void Classify(int lead, const Columns29& v) {
  test::SetLeadComplex(lead, v);
  ClassifyLeadShapes();
}

class LeadShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetStage4(12);
    test::SetNormalCycles(1, kCycles);
  }
};

// ---- First T classification, small R and ST 0.

struct TCase {
  double tPlus, tMinus, stt;
  int atrAmp;
  int code;
};

class FirstTCodeTest : public LeadShapesTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(FirstTCodeTest, CodeOfTheTable) {
  const TCase& c = GetParam();
  Arrays().AtrAmp[kLeadII] = static_cast<std::int16_t>(c.atrAmp);
  Classify(kLeadII, Complex(0.5, 0, c.tPlus, c.tMinus, c.stt));
  EXPECT_EQ(M().TP[kLeadII][tpTShape], c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstTCodeTest,
                         ::testing::Values(TCase{1.0, 0.5, 0, 0, 4},     // biphasic
                                           TCase{0.9, 0, 0, 0, 2},       // positive
                                           TCase{0, 0.9, -0.6, 0, 3},    // negative
                                           TCase{0, 0.9, -0.6, 20, 10},  // atrial waves: only slightly negative
                                           TCase{0, 1.5, -0.6, 20, 3},   // unless deeper than 1.4 mm
                                           TCase{0.2, 0.5, 0, 0, 10},    // slightly negative
                                           TCase{0.3, 0, 0, 0, 7}));     // flat

// ---- The flat-T check: a positive T below 1.4 mm against the R.

struct FlatCase {
  int lead;
  double r, tPlus;
  int kd1, age;
  int code;
};

class FlatTTest : public LeadShapesTest, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(FlatTTest, PositiveOrFlat) {
  const FlatCase& c = GetParam();
  Glob().AnIsh.kd1 = static_cast<std::int16_t>(c.kd1);
  Glob().AnAge = static_cast<std::int16_t>(c.age);
  Classify(c.lead, Complex(c.r, 0, c.tPlus, 0));
  EXPECT_EQ(M().TP[c.lead][tpTShape], c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Leads, FlatTTest,
    ::testing::Values(FlatCase{kLeadII, 13.5, 1.2, 0, 40, 2},   // 1.35 within T+ and its 0.2 allowance
                      FlatCase{kLeadII, 13.5, 1.2, 7, 40, 7},   // a listed diagnosis takes the allowance away
                      FlatCase{kLeadII, 13.5, 1.2, 12, 40, 7},
                      FlatCase{kLeadII, 13.5, 1.2, 8, 40, 2},   // 8 is not listed
                      FlatCase{kLeadII, 15, 1.2, 0, 40, 7},     // 1.5 above 1.4
                      FlatCase{kLeadI, 15, 1.2, 0, 40, 2},      // lead I divides by 12
                      FlatCase{kLeadII, 13, 0.95, 0, 40, 7},    // below 1 mm no allowance
                      FlatCase{kLeadII, 30, 1.4, 0, 40, 2},     // 1.4 mm and more is never flat
                      FlatCase{kLeadV5, 20, 1.0, 0, 40, 7},
                      FlatCase{kLeadV5, 20, 1.0, 0, 16, 2},     // children keep it in V4..V6
                      FlatCase{kLeadV5, 20, 1.0, 0, 17, 7}));

// ---- R and S codes: between 0.3 and 0.9 mm the averaged complex's codes stay.

struct BandCase {
  double amp;
  int before, after;
};

class RBandTest : public LeadShapesTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(RBandTest, RCode) {
  M().TP[kLeadIII][tpRShape] = static_cast<std::int16_t>(GetParam().before);
  Classify(kLeadIII, Complex(GetParam().amp, 0, 0.5, 0));
  EXPECT_EQ(M().TP[kLeadIII][tpRShape], GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Bands, RBandTest,
                         ::testing::Values(BandCase{0.3, 2, 1}, BandCase{0.31, 2, 2}, BandCase{0.31, 1, 1},
                                           BandCase{0.9, 1, 1}, BandCase{0.91, 1, 2}));

TEST_F(LeadShapesTest, SCodeKeepsTheAveragedCodeBetweenTheBands) {
  M().TP[kLeadV1][tpSShape] = 1;
  Classify(kLeadV1, Complex(0.2, 0.6, 0.5, 0));
  EXPECT_EQ(M().TP[kLeadV1][tpSShape], 1);
  Classify(kLeadV1, Complex(0.2, 0.95, 0.5, 0));
  EXPECT_EQ(M().TP[kLeadV1][tpSShape], 3);
}

// ---- Votes of the usable cycles.

struct WpwCase {
  int cycles;      // of 8 with the cycle code WPW
  double pq;       // s
  int before, after;
};

class WpwVoteTest : public LeadShapesTest, public ::testing::WithParamInterface<WpwCase> {};

TEST_P(WpwVoteTest, Vote) {
  const WpwCase& c = GetParam();
  Columns29 v = Complex(8, 2, 2, 0);
  v[pmQRS] = 0.12;
  v[pmPQ] = c.pq;
  test::SetLeadComplex(kLeadV4, v);
  for (int ci = 1; ci <= c.cycles; ++ci) Arrays().P3[kLeadV4][ci][tpWPW] = 2;
  M().TP[kLeadV4][tpWPW] = static_cast<std::int16_t>(c.before);
  ClassifyLeadShapes();
  EXPECT_EQ(M().TP[kLeadV4][tpWPW], c.after);
}

INSTANTIATE_TEST_SUITE_P(Votes, WpwVoteTest,
                         ::testing::Values(WpwCase{5, 0.16, 0, 2},    // more than half
                                           WpwCase{3, 0.12, 0, 2},    // more than 0.35 with a wide QRS, short PQ
                                           WpwCase{3, 0.16, 2, 2},    // undecided: stays
                                           WpwCase{3, 0.16, 0, 0},
                                           WpwCase{2, 0.12, 2, 0}));  // at most a third

TEST_F(LeadShapesTest, CyclesOutsideTheMainGroupDoNotVote) {
  test::SetLeadComplex(kLeadV4, Complex(8, 2, 2, 0));
  for (int ci = 1; ci <= kCycles; ++ci) Arrays().P3[kLeadV4][ci][tpEarlyRepol] = ci <= 3 ? 2 : 0;
  ClassifyLeadShapes();
  EXPECT_EQ(M().TP[kLeadV4][tpEarlyRepol], 2);  // 3 of 8
  Arrays().CycWideClass[1][8] = 1;
  Arrays().Eks[1][7] = 4;
  Arrays().RecogFail[kLeadV4][6] = 1;
  Arrays().RowPt6[1][5] = 0;
  test::SetLeadComplex(kLeadV4, Complex(8, 2, 2, 0));
  ClassifyLeadShapes();
  EXPECT_EQ(M().TP[kLeadV4][tpEarlyRepol], 2);  // 3 of 4
  for (int ci = 1; ci <= 2; ++ci) Arrays().P3[kLeadV4][ci][tpEarlyRepol] = 0;
  ClassifyLeadShapes();
  EXPECT_EQ(M().TP[kLeadV4][tpEarlyRepol], 2);  // 1 of 4: between 0.2 and 0.3, stays
  Arrays().P3[kLeadV4][3][tpEarlyRepol] = 0;
  ClassifyLeadShapes();
  EXPECT_EQ(M().TP[kLeadV4][tpEarlyRepol], 0);
}

// ---- The failed averaged complex.

TEST_F(LeadShapesTest, FailedComplexWithoutMatchingCycleIsFlatAndDone) {
  Arrays().RecogFail[kLeadAVL][0] = 1;
  Arrays().Cikl[1] = 0;
  Columns29 rep = Complex(6, 1, 1.5, 0);
  rep[pmQRS] = 0.1;
  for (int k = 1; k <= 29; ++k) Arrays().C3[kLeadAVL][0][k] = rep[k];
  M().TP[kLeadAVL][tpTShape] = 9;
  M().TP[kLeadAVL][tpRShape] = 9;
  M().TP[kLeadAVL][tpWPW] = 2;
  ClassifyLeadShapes();
  EXPECT_EQ(M().TP[kLeadAVL][tpComplex], 7);
  EXPECT_EQ(M().TP[kLeadAVL][tpTShape], 9);  // no further codes
  EXPECT_EQ(M().TP[kLeadAVL][tpRShape], 9);
  EXPECT_EQ(M().TP[kLeadAVL][tpWPW], 0);  // the votes ran: a failed complex clears WPW
  for (int k = 1; k <= 29; ++k) EXPECT_EQ(M().TC[kLeadAVL][k], rep[k]) << "column " << k;
}

TEST_F(LeadShapesTest, FailedComplexWithMatchingCyclesIsClassified) {
  Arrays().RecogFail[kLeadAVL][0] = 1;
  Classify(kLeadAVL, Complex(6, 1, 1.5, 0));
  EXPECT_EQ(M().TP[kLeadAVL][tpComplex], 9);
  EXPECT_EQ(M().TP[kLeadAVL][tpTShape], 2);
  EXPECT_EQ(M().TP[kLeadAVL][tpRShape], 2);
}

// A usable complex without usable cycles runs every step as written: with n = M = 0 every "at most a
// third" and "at least 0.4 / 0.5 of them" test holds.
TEST_F(LeadShapesTest, NoUsableCycleRunsTheStepsWithZeroCounts) {
  Arrays().Cikl[1] = 0;
  Columns29 v = Complex(8, 2, 2, 0);
  v[pmSTAngle] = 3;
  test::SetLeadComplex(kLeadV3, v);
  TMeasRec& m = M();
  m.TP[kLeadV3][tpWPW] = m.TP[kLeadV3][tpEarlyRepol] = 2;
  m.TP[kLeadV3][tpAtrialWaves] = 3;
  ClassifyLeadShapes();
  EXPECT_EQ(m.TP[kLeadV3][tpWPW], 0);
  EXPECT_EQ(m.TP[kLeadV3][tpEarlyRepol], 0);
  EXPECT_EQ(m.TP[kLeadV3][tpAtrialWaves], 3);   // kept
  EXPECT_EQ(m.TP[kLeadV3][tpRSShape], 6);       // 5 by the empty vote, notched without two humps
  EXPECT_EQ(m.TP[kLeadV3][tpSTShape], 4);       // 4 by the empty vote, kept by the angle step
  EXPECT_EQ(m.TP[kLeadV3][tpComplex], 9);  // the onset vote falls to state 1
}

// ---- Medoids.

class MedoidTest : public LeadShapesTest {
 protected:
  void SetUp() override {
    LeadShapesTest::SetUp();
    test::SetNormalCycles(1, 5);
    test::SetLeadComplex(kLeadV2, Complex(9, 12, 0.5, 0));
    Arrays().C3[kLeadV2][0][pmR] = 10;
    const double r[] = {5, 6, 7, 8, 30};
    for (int ci = 1; ci <= 5; ++ci) Arrays().C3[kLeadV2][ci][pmR] = r[ci - 1];
  }
};

TEST_F(MedoidTest, CycleNearestToAllOthersIsWritten) {
  ClassifyLeadShapes();
  EXPECT_EQ(M().TC[kLeadV2][pmR], 7);
  EXPECT_EQ(Arrays().C3[kLeadV2][0][pmR], 7);
}

TEST_F(MedoidTest, VerificationModeWritesNoMedoid) {
  Glob().VerificationMode = true;
  ClassifyLeadShapes();
  EXPECT_EQ(M().TC[kLeadV2][pmR], 9);
  EXPECT_EQ(Arrays().C3[kLeadV2][0][pmR], 10);
  EXPECT_EQ(M().TP[kLeadV2][tpRShape], 2);  // the codes are still derived
}

// ---- Complex form and ST.

struct FormCase {
  double q, r1, r2, r, s;
  int code;
};

class ComplexFormTest : public LeadShapesTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ComplexFormTest, ByTheOnsetVote) {
  const FormCase& c = GetParam();
  Columns29 v = Complex(c.r, c.s, 0.5, 0);
  v[pmQ] = c.q;
  v[pmR1] = c.r1;
  v[pmR2] = c.r2;
  Classify(kLeadAVR, v);
  EXPECT_EQ(M().TP[kLeadAVR][tpComplex], c.code);
}

INSTANTIATE_TEST_SUITE_P(Forms, ComplexFormTest,
                         ::testing::Values(FormCase{0, 0, 0, 0, 12, 8},      // neither Q nor R': QS
                                           FormCase{0, 0, 0.5, 0.5, 12, 11},  // with an R": Qr
                                           FormCase{2, 0, 0, 6, 3, 9},        // Q in every cycle
                                           FormCase{0, 6, 0, 6, 3, 9},        // R' without Q
                                           FormCase{0, 0.4, 0, 0.4, 0.4, 7}));  // too small: flat

TEST_F(LeadShapesTest, DeepQCountsAsS) {
  Columns29 v = Complex(0.2, 0, 0.5, 0);
  v[pmQ] = 12;
  Classify(kLeadAVR, v);
  EXPECT_EQ(M().TC[kLeadAVR][pmS], 12);
  EXPECT_EQ(M().TP[kLeadAVR][tpSShape], 3);
}

struct StCase {
  double angle, tPlus, tMinus, s2;
  int code;
};

class StShapeTest : public LeadShapesTest, public ::testing::WithParamInterface<StCase> {};

TEST_P(StShapeTest, ByTheAngle) {
  const StCase& c = GetParam();
  Columns29 v = Complex(8, 2, c.tPlus, c.tMinus);
  v[pmSTAngle] = c.angle;
  v[pmS2] = c.s2;
  Classify(kLeadV5, v);
  EXPECT_EQ(M().TP[kLeadV5][tpSTShape], c.code);
}

INSTANTIATE_TEST_SUITE_P(Angles, StShapeTest,
                         ::testing::Values(StCase{10, 0, 1, 1, 1},   // T+ <= T- and 0 <= angle < 15
                                           StCase{10, 1, 0, 1, 2},
                                           StCase{7, 1, 0, 0, 5},    // up-sloping without S" becomes 5
                                           StCase{6.9, 1, 0, 1, 1},
                                           StCase{-7, 1, 0, 1, 3},
                                           StCase{15, 0, 1, 1, 2}));

// ---- T derived again under noise.

class ReclassifyTest : public LeadShapesTest {
 protected:
  void Set(int lead, double r, double tPlus, double tMinus, double tremorMm) {
    TMeasRec& m = M();
    m.TC[lead][pmR] = r;
    m.TC[lead][pmTPlus] = tPlus;
    m.TC[lead][pmTMinus] = tMinus;
    m.TC[lead][pmTremor] = tremorMm;
  }
};

struct NoiseCase {
  double r, tPlus, tMinus, tremor;
  double tPlusAfter, tMinusAfter;
  int code;
};

class ReclassifyCaseTest : public ReclassifyTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(ReclassifyCaseTest, NoiseRemovedAndTCoded) {
  const NoiseCase& c = GetParam();
  Set(kLeadV3, c.r, c.tPlus, c.tMinus, c.tremor);
  M().TP[kLeadV3][tpTShape] = 9;
  ReclassifyTWave();
  EXPECT_DOUBLE_EQ(M().TC[kLeadV3][pmTPlus], c.tPlusAfter);
  EXPECT_DOUBLE_EQ(M().TC[kLeadV3][pmTMinus], c.tMinusAfter);
  EXPECT_EQ(M().TP[kLeadV3][tpTShape], c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Noise, ReclassifyCaseTest,
    ::testing::Values(NoiseCase{7, 1, 0, 1, 1.5, 0, 2},        // T+ exactly R/7 gets the noise added
                      NoiseCase{7, 1.01, 0, 1, 1.01, 0, 2},    // just above R/7 it stays
                      NoiseCase{7, 7, 0, 1, 6.5, 0, 2},        // T+ equal to R loses it
                      NoiseCase{7, 7, 0, 10, 3.5, 0, 2},       // but not below R/2
                      NoiseCase{7, 0.5, 1.2, 0.8, 0.9, 0.8, 4},
                      NoiseCase{1.4, 0.1, 1.6, 0.8, 0.5, 1.2, 3},
                      NoiseCase{14, 0.5, 0.2, 0.8, 0.9, 0, 7},  // T- within the noise vanishes, T+ flat
                      NoiseCase{7, 1, 0.5, 0.6, 1, 0.5, 9}));   // noise 0.3 mm: the lead is left alone

TEST_F(ReclassifyTest, AtrialWavesCountAsNoiseUnderFibrillation) {
  Set(kLeadV1, 7, 0.9, 0, 0);
  TMeasRec& m = M();
  m.TC[kLeadV1][pmQ] = 0.5;
  m.TC[kLeadV1][pmST] = -1.0;
  Arrays().AtrAmp[kLeadV1] = 8;
  ReclassifyTWave();
  EXPECT_DOUBLE_EQ(m.TC[kLeadV1][pmST], -1.0);  // no candidate: atrial waves are not noise
  Stage4().RhythmCand[9] = 1;
  ReclassifyTWave();
  EXPECT_DOUBLE_EQ(m.TC[kLeadV1][pmQ], 0);
  EXPECT_NEAR(m.TC[kLeadV1][pmST], -0.2, 1e-12);
  EXPECT_DOUBLE_EQ(m.TC[kLeadV1][pmTPlus], 1.7);
}

}  // namespace
}  // namespace veltrum

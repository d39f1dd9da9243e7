// What the recognisers share: the zero pad behind the vertex table, the rule operations, the storing
// of a description with its unit conversions, and the recognition context and left base line the
// stage-3 driver sets.
#include <gtest/gtest.h>

#include <cmath>

#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/recognition_context.h"
#include "measurement/stage3/ref_point_rules.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

TEST(VertexColumnTest, ReadsPastTheLastVertexReadTheZeroPad) {
  VertexColumn c;
  c.Fill(7);
  c[kMaxVertices] = 30;
  const VertexColumn& r = c;
  EXPECT_EQ(r[kMaxVertices], 30);
  for (int k : {0, 31, 32, 33}) EXPECT_EQ(r[k], 0) << k;
}

TEST(RefPointRulesTest, SetRefPointPrefersTheApexAltTheIsolinePoint) {
  test::ResetRecognition();
  test::SetPolyline({{510}, {500, 0, 0, 0, 497, 502}, {490}});
  SetRefPoint(4, 2);
  SetRefPointAlt(5, 2);
  EXPECT_EQ(Pt(4), 502);
  EXPECT_EQ(Pt(5), 497);
  SetRefPoint(4, 3);
  SetRefPointAlt(5, 3);
  EXPECT_EQ(Pt(4), 490);
  EXPECT_EQ(Pt(5), 490);
}

TEST(RefPointRulesTest, NearestValidSampleLeftWinsAndStaysInTheRow) {
  test::ResetRecognition();
  auto& sig = Arrays().Sig[1];
  for (int i = 1; i <= 2700; ++i) sig[i] = kBlankSample;
  sig[98] = sig[102] = 5;
  EXPECT_EQ(NearestValidSample(1, 100), 98);  // equal distance: the left side
  sig[2499] = 1;
  EXPECT_EQ(NearestValidSample(1, 2600), 2499);  // clamped to SamplesPerRow - 1 first
  sig[1] = 1;
  EXPECT_EQ(NearestValidSample(1, -5), 1);
  for (int i = 1; i <= 2700; ++i) sig[i] = kBlankSample;
  EXPECT_EQ(NearestValidSample(1, 700), 700);  // a wholly blanked row: the clamped position
  EXPECT_EQ(NearestValidSample(1, 3000), 2499);
}

TEST(RefPointRulesTest, LocalExtremesTakeTheLeftmostOfEqualValues) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {100, 0}, {103, 9}, {106, 0}, {2700, 0}});
  Glob().AnalysisECG[1][105] = 9;  // ties with 103, further right
  EXPECT_EQ(LocalMaxNear(1, 102), 103);
  EXPECT_EQ(LocalMinNear(1, 102), 99);
  FillAll(Glob().AnalysisECG, std::int16_t{-2000});  // nothing beats the start values
  EXPECT_EQ(LocalMaxNear(1, 102), 102);
  FillAll(Glob().AnalysisECG, std::int16_t{2000});
  EXPECT_EQ(LocalMinNear(1, 102), 102);
}

TEST(RefPointRulesTest, ApexAngleOfASymmetricPeak) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {480, 0}, {500, 40}, {520, 0}, {2700, 0}});
  // Shoulders 499 and 502, 5-sample rises of 10 units: 2 * arctan(10 / 6).
  EXPECT_NEAR(ApexAngle(1, 500), 2 * std::atan(10.0 / 6) * 180 / std::acos(-1.0), 1e-9);
  EXPECT_NEAR(ApexAngle(1, 501), ApexAngle(1, 500), 1e-9);  // the same apex from next door
  EXPECT_EQ(ApexAngle(1, 0), 0);
  EXPECT_EQ(ApexAngle(1, 5), 0);      // no 5 samples before it in the row
  EXPECT_EQ(ApexAngle(1, 2496), 0);   // nor after it
}

TEST(RefPointRulesTest, RuleSign) {
  EXPECT_EQ(RuleSign(0.3), 1);
  EXPECT_EQ(RuleSign(-0.3), -1);
  EXPECT_EQ(RuleSign(0), 0);
}

TEST(ComplexDescriptionTest, StoredUnits) {
  EXPECT_DOUBLE_EQ(ToStoredUnit(1, 15), 1.5);    // a P wave of 15 signal units: 1.5 mm
  EXPECT_DOUBLE_EQ(ToStoredUnit(14, -3), -0.3);
  EXPECT_DOUBLE_EQ(ToStoredUnit(18, 35), 35);    // degrees stay degrees
  EXPECT_DOUBLE_EQ(ToStoredUnit(21, -12), -12);
  EXPECT_DOUBLE_EQ(ToStoredUnit(22, 25), 0.1);
  EXPECT_DOUBLE_EQ(ToStoredUnit(29, 100), 0.4);  // a QT of 100 samples: 0.4 s
}

TEST(ComplexDescriptionTest, StoreCopiesPointsConvertedParametersAndLowBytesOfCodes) {
  test::ResetRecognition();
  for (int k = 1; k <= kRefPointCount; ++k) Pt(k) = static_cast<std::int16_t>(100 + k);
  Param(3) = 15;
  Param(17) = 35;
  Param(29) = 100;
  Shape(1) = 2;
  Shape(9) = 0x0105;  // a code above 255 keeps its low byte
  RefRules().HiddenPApex = 620;
  RefRules().HiddenPOnset = 610;
  RefRules().HiddenPAmp = -7;  // negative hidden P amplitudes are stored as 0
  RefRules().BlockedPPos = 330;
  RefRules().BlockedPAmp = 12;
  StoreComplexDescription(5, 30);
  const AnalysisArrays& a = Arrays();
  for (int k = 1; k <= kRefPointCount; ++k) EXPECT_EQ(a.RefPts[5][30][k], 100 + k);
  EXPECT_DOUBLE_EQ(a.C3[5][30][3], 1.5);
  EXPECT_DOUBLE_EQ(a.C3[5][30][17], 35);
  EXPECT_DOUBLE_EQ(a.C3[5][30][29], 0.4);
  EXPECT_EQ(a.P3[5][30][1], 2);
  EXPECT_EQ(a.P3[5][30][9], 5);
  EXPECT_EQ(a.PApexInT[5][30], 620);
  EXPECT_EQ(a.POnsetInT[5][30], 610);
  EXPECT_EQ(a.PAmpInT[5][30], 0);
  EXPECT_EQ(a.PPosBlocked[5][30], 330);
  EXPECT_EQ(a.PAmpBlocked[5][30], 12);
}

TEST(ComplexDescriptionTest, ClearKeepsTheHeights) {
  test::ResetRecognition();
  Pt(6) = 470;
  Ht(9) = 100;
  Param(5) = 100;
  Shape(3) = 2;
  RefRules().BlockedPPos = 330;
  ClearComplexDescription();
  EXPECT_EQ(Pt(6), 0);
  EXPECT_EQ(Param(5), 0);
  EXPECT_EQ(Shape(3), 0);
  EXPECT_EQ(RefRules().BlockedPPos, 0);
  EXPECT_EQ(Ht(9), 100);
}

TEST(ComplexDescriptionTest, PointNames) {
  EXPECT_EQ(RefPointName(1), "p_onset");
  EXPECT_EQ(RefPointName(6), "qrs_onset");
  EXPECT_EQ(RefPointName(13), "j_point");
  EXPECT_EQ(RefPointName(20), "u_end");
  EXPECT_EQ(RefPointName(0), "");
  EXPECT_EQ(RefPointName(21), "");
}

// ---- The context of a cycle.

void SetRowTables() {
  test::ResetRecognition();
  AnalysisArrays& a = Arrays();
  a.X6[1][3] = 700;
  a.RowPt6[1][3] = 702;
  a.Xt[1][2] = 600;
  a.Eks[1][3] = 0;
  a.Op1 = a.Op13 = a.Op15 = a.Op18 = a.Op20 = 0;
}

TEST(RecognitionContextTest, PassOneTakesTheStageOneOnsetOnly) {
  SetRowTables();
  Arrays().Op1 = 40;
  Arrays().Op18 = -100;
  RecogCtx().Stage3Pass = 1;
  SetCycleContext(1, 3);
  const RecognitionContext& c = RecogCtx();
  EXPECT_EQ(c.RowQrsOnset, 700);
  EXPECT_EQ(c.ExpJ, 740);
  EXPECT_EQ(c.PSearchLimit, 0);
  EXPECT_EQ(c.ExpTEnd, 0);
}

TEST(RecognitionContextTest, PassTwoExpectsPointsFromTheReferenceIntervals) {
  SetRowTables();
  AnalysisArrays& a = Arrays();
  a.Op1 = 40;
  a.Op13 = -30;
  a.Op15 = -60;
  a.Op18 = -1900;  // far behind the record's end: capped
  RecogCtx().Stage3Pass = 2;
  SetCycleContext(1, 3);
  const RecognitionContext& c = RecogCtx();
  EXPECT_EQ(c.RowQrsOnset, 702);
  EXPECT_EQ(c.PSearchLimit, 662);
  EXPECT_EQ(c.ExpJ, 732);
  EXPECT_EQ(c.ExpTOnset, 762);
  EXPECT_EQ(c.ExpTEnd, 2497);  // SamplesPerRow - 3
  EXPECT_EQ(c.ExpUEnd, 0);
}

TEST(RecognitionContextTest, PassTwoSearchLimitIsAtLeastThePreviousTEnd) {
  SetRowTables();
  Arrays().Op1 = 150;  // the limit would fall before the previous T end
  RecogCtx().Stage3Pass = 2;
  SetCycleContext(1, 3);
  EXPECT_EQ(RecogCtx().PSearchLimit, 600);
  Arrays().Op1 = 0;
  Arrays().RowPConfirmed[1][2] = 1;  // the previous P wave confirmed: its T end limits the search
  Arrays().Xt[1][2] = 610;
  SetCycleContext(1, 3);
  EXPECT_EQ(RecogCtx().PSearchLimit, 610);
}

TEST(RecognitionContextTest, PassTwoExpectsNothingForAnAbnormalCycle) {
  SetRowTables();
  Arrays().Op1 = 40;
  Arrays().Eks[1][3] = 4;
  RecogCtx().Stage3Pass = 2;
  SetCycleContext(1, 3);
  EXPECT_EQ(RecogCtx().PSearchLimit, 0);
  EXPECT_EQ(RecogCtx().ExpJ, 742);
}

TEST(RecognitionContextTest, LeftBaseLineAndOnsetStep) {
  test::ResetRecognition();
  // The anchor stands 20 units above both window ends.
  test::DrawLead(1, {{1, 0}, {600, 0}, {690, 20}, {2700, 20}});
  Arrays().Xt[1][3] = 2000;
  Glob().AnalysisECG[1][2000] = 0;
  Arrays().Sig[1][2000] = 0;
  FlankApproxState& f = Flank();
  f.D1 = 600;
  f.BaseX = 699;
  SetLeftFlankBase(1, 1, 3);
  EXPECT_EQ(RecogCtx().D1Orig, 600);
  EXPECT_EQ(f.D2, 2000);
  EXPECT_EQ(f.BaseY, 20);
  EXPECT_EQ(f.ValD1, 0);
  EXPECT_EQ(f.ValD2, 0);
  EXPECT_DOUBLE_EQ(f.BaseSlope, 20.0 / 99);
  EXPECT_EQ(RecogCtx().OnsetStep, 20);
  EXPECT_NEAR(f.B0, -std::atan(20.0 / 99 / 2) * 180 / std::acos(-1.0), 1e-3);
  // A steep P wave: the slope runs from the previous cycle's agreed onset on AnalysisECG.
  Arrays().RowPSteep[1][3] = 1;
  Arrays().RowPt6[1][2] = 500;
  Glob().AnalysisECG[1][500] = -79;
  SetLeftFlankBase(1, 1, 3);
  EXPECT_DOUBLE_EQ(f.BaseSlope, (20.0 + 79) / 199);
  // The right end not 12 units below the anchor: no onset step.
  Arrays().Sig[1][2000] = 10;
  SetLeftFlankBase(1, 1, 3);
  EXPECT_EQ(RecogCtx().OnsetStep, 0);
}

}  // namespace
}  // namespace veltrum

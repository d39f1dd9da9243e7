// The P wave left of the QRS onset: drawn P waves of each form before one sinus QRS (the corners are the
// truth; Sig holds 5-sample block means outside the QRS, so points fall on block centres), the P-wave
// collection (blocked P, close second P, the previous cycle's U wave), the hand-back of a P wave lying
// on the previous T, and the rejections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "measurement/stage3/p_wave_parts.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

struct PFormCase {
  std::string name;
  test::Corners p;
  int form, notch;            // shape codes 1 and 7
  int onset, apex, end;       // drawn P onset, apex and end; apex 0 = no P wave, end 0 = not compared
  double pPlus, pMinus;       // drawn amplitudes
};

class PFormTest : public ::testing::TestWithParam<PFormCase> {};

// Onset, apex and end within one block (5 samples) of the drawing, amplitudes within 3 units (block
// means flatten the apex), duration and PQ within one block.
TEST_P(PFormTest, FormPointsAndAmplitudes) {
  const PFormCase& c = GetParam();
  test::ResetRecognition();
  test::RecognizeLeftSide(1, 1, test::WithP(c.p));
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Shape(1), c.form);
  EXPECT_EQ(Shape(7), c.notch);
  EXPECT_NEAR(Param(1), c.pPlus, 3);
  EXPECT_NEAR(Param(2), c.pMinus, 3);
  EXPECT_DOUBLE_EQ(Param(3), std::max(Param(1), Param(2)));
  EXPECT_EQ(Pt(6), 470);
  if (c.apex == 0) {
    // No P wave: the onset is the window end, nothing else is set, and the wide search ends.
    EXPECT_EQ(Pt(1), Flank().D1);
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(Pt(k), 0) << k;
    EXPECT_EQ(Param(24), 0);
    EXPECT_EQ(Param(25), 0);
    EXPECT_EQ(RefRules().PWideSearch, 0);
    return;
  }
  EXPECT_NEAR(Pt(1), c.onset, 5);
  EXPECT_NEAR(Pt(4), c.apex, 5);
  if (c.end != 0) {
    EXPECT_NEAR(Pt(5), c.end, 5);
  }
  EXPECT_EQ(Flank().D1, Pt(1));  // the right side starts its base line at the P onset
  if (c.form == 1) {
    EXPECT_EQ(Param(24), 0);  // too small to be measured
  } else {
    EXPECT_NEAR(Param(24), c.end - c.onset, 5);
    EXPECT_NEAR(Param(25), 470 - c.onset, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PFormTest,
    ::testing::Values(
        PFormCase{"Positive", {{430, 0}, {442, 15}, {455, 0}}, 2, 0, 430, 442, 455, 15, 0},
        PFormCase{"Negative", {{430, 0}, {442, -15}, {455, 0}}, 3, 0, 430, 442, 455, 0, 15},
        PFormCase{"BiphasicNegativeFirst", {{428, 0}, {435, -10}, {441, 0}, {448, 10}, {455, 0}}, 4, 0, 428, 448, 455,
                  10, 10},
        PFormCase{"BiphasicPositiveFirst", {{428, 0}, {435, 10}, {441, 0}, {448, -10}, {455, 0}}, 4, 0, 428, 448, 455,
                  10, 10},
        PFormCase{"Notched", {{425, 0}, {433, 20}, {440, 10}, {448, 20}, {458, 0}}, 2, 5, 425, 448, 458, 20, 0},
        PFormCase{"Flat", {{430, 0}, {442, 3}, {455, 0}}, 1, 0, 430, 442, 0, 3, 0},  // no end found
        PFormCase{"Absent", {}, 1, 0, 0, 0, 0, 0, 0}),
    [](const auto& p) { return p.param.name; });

// ---- The collection of P-like waves of a cycle.

test::DrawnComplex TwoPWaves(int leftApex) {
  return test::WithP({{leftApex - 12, 0}, {leftApex, 15}, {leftApex + 13, 0}, {430, 0}, {442, 15}, {455, 0}});
}

/// Cycle `cycle` of lead 1 after a previous cycle whose T ended at prevTEnd.
void RecognizeAfterT(int lead, int cycle, const test::DrawnComplex& c, int prevTEnd) {
  test::ResetRecognition();
  test::DrawnComplex d = c;
  d.windowStart = prevTEnd;
  if (cycle > 1) {
    Arrays().RefPts[lead][cycle - 1][18] = static_cast<std::int16_t>(prevTEnd);
    Arrays().C3[lead][cycle - 1][13] = 5;  // a 0.5 mV T wave
  }
  test::RecognizeLeftSide(lead, cycle, d);
}

TEST(PWaveCollectionTest, BlockedPBetweenTwoConductedOnes) {
  RecognizeAfterT(1, 2, TwoPWaves(330), 250);
  ASSERT_EQ(Arrays().RecogFail[1][2], 0);
  EXPECT_EQ(Shape(9), 1);
  EXPECT_NEAR(RefRules().BlockedPPos, 330, 3);
  EXPECT_GT(RefRules().BlockedPAmp, 5);
  EXPECT_NEAR(Pt(4), 442, 3);  // the conducted P wave stays the cycle's P wave
  StoreComplexDescription(1, 2);
  EXPECT_EQ(Arrays().PPosBlocked[1][2], RefRules().BlockedPPos);
  EXPECT_EQ(Arrays().PAmpBlocked[1][2], RefRules().BlockedPAmp);
}

TEST(PWaveCollectionTest, CloseSecondPWaveIsCodeFive) {
  RecognizeAfterT(1, 2, TwoPWaves(387), 250);
  EXPECT_EQ(Shape(9), 5);
  EXPECT_EQ(RefRules().BlockedPPos, 0);
}

TEST(PWaveCollectionTest, SinglePWaveLeavesTheSequenceCodeUnset) {
  RecognizeAfterT(1, 2, test::WithP({{430, 0}, {442, 15}, {455, 0}}), 250);
  EXPECT_EQ(Shape(9), 0);
  EXPECT_EQ(RefRules().BlockedPPos, 0);
}

// A wave right after the previous T end is that cycle's U wave in cycle 2; in cycle 1, with no previous
// cycle, the same wave is a blocked P.
TEST(PWaveCollectionTest, WaveAtThePreviousTEndIsItsUWave) {
  const test::DrawnComplex c = test::WithP({{300, 0}, {325, 12}, {350, 0}, {430, 0}, {442, 15}, {455, 0}});
  RecognizeAfterT(1, 1, c, 295);
  EXPECT_EQ(Shape(9), 1);
  EXPECT_NEAR(RefRules().BlockedPPos, 325, 3);
  RecognizeAfterT(1, 2, c, 295);
  EXPECT_EQ(Shape(9), 0);
  EXPECT_EQ(RefRules().BlockedPPos, 0);
  EXPECT_NEAR(Pt(4), 442, 3);
}

TEST(PWaveCollectionTest, NeverForTheAveragedComplex) {
  test::ResetRecognition();
  Glob().AvgComplexPass = true;
  CurQrsPoints().Q0 = 470;
  CurQrsPoints().R = 490;
  CurQrsPoints().S0 = 505;
  test::DrawnComplex d = TwoPWaves(330);
  d.windowStart = 250;
  test::RecognizeLeftSide(1, 0, d);
  ASSERT_EQ(Arrays().RecogFail[1][0], 0);
  EXPECT_NEAR(Pt(4), 442, 3);
  EXPECT_EQ(Shape(9), 0);
  EXPECT_EQ(RefRules().BlockedPPos, 0);
}

// A long P wave starting at the previous T end, after a T more than four times its height, in V2: the
// previous cycle's U wave, so no P duration or PQ; in V6 the same wave keeps them.
TEST(PWaveAssemblyTest, PWaveOnThePreviousTEndIsHandedBack) {
  const test::DrawnComplex c = test::WithP({{360, 30}, {390, 0}, {398, 0}, {422, 12}, {445, 0}});
  RecognizeAfterT(8, 2, c, 400);
  ASSERT_EQ(Arrays().RecogFail[8][2], 0);
  EXPECT_EQ(Param(24), 0);
  EXPECT_EQ(Param(25), 0);
  RecognizeAfterT(12, 2, c, 400);
  EXPECT_GT(Param(24), 30);
  EXPECT_GT(Param(25), 52);
}

// ---- The final assembly on hand-set points (as the parse would hand them over).

/// A lead drawn at full rate, the window from 400, a short polyline, and the QRS start at 470 / R 500.
void AssemblyScene(const test::Corners& signal, int rowQrsOnset) {
  test::ResetRecognition();
  test::DrawLead(1, signal);
  test::SetLeftWindow(1, 400, 469, 600);
  test::SetContext({.rowQrsOnset = rowQrsOnset});
  test::SetPolyline({{505, 70, 15, -20}, {500, -60, 30, 100, 0, 500}, {470, 0, 70, 0}});
  Pt(6) = Pt(8) = 470;
  Pt(9) = 500;
  Shape(1) = 1;
}

void Assemble() {
  std::int16_t cursor = 3;
  PWaveJob job{cursor, 1, 1, 1};
  AssemblePWave(job);
}

struct AmplitudeCase {
  int amp, form;
};

class PAmplitudeFormTest : public ::testing::TestWithParam<AmplitudeCase> {};

// A positive P of 4 units is no P wave, one of 5 is; a negative one needs 7.
TEST_P(PAmplitudeFormTest, SmallestAmplitudeOfEachForm) {
  const AmplitudeCase& c = GetParam();
  AssemblyScene({{1, 0}, {430, 0}, {437, c.amp}, {447, c.amp}, {455, 0}, {470, 0}, {500, 100}, {505, -20}, {520, 0},
                 {2700, 0}},
                470);
  Pt(1) = 428;
  Pt(4) = 443;
  Pt(5) = 458;
  Glob().WorkSign = c.amp > 0 ? 1 : -1;
  Assemble();
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Param(3), std::abs(c.amp));
  EXPECT_EQ(Shape(1), c.form);
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, PAmplitudeFormTest,
                         ::testing::Values(AmplitudeCase{4, 1}, AmplitudeCase{5, 2}, AmplitudeCase{-5, 1},
                                           AmplitudeCase{-6, 1}, AmplitudeCase{-7, 3}));

// Correction (a): the first R of an M-shaped QRS that rises slowly, with no P wave above it, is the P
// wave; its second R the only R.
TEST(PWaveAssemblyTest, SlowFirstROfAnMShapeIsThePWave) {
  AssemblyScene({{1, 0}, {470, 0}, {480, 14}, {488, -5}, {500, 100}, {510, -20}, {520, 0}, {2700, 0}}, 485);
  Pt(9) = 480;
  Pt(10) = 488;
  Pt(11) = 500;
  Shape(3) = 5;
  Glob().WorkSign = 0;
  Assemble();
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Pt(4), 480);
  EXPECT_EQ(Pt(9), 500);
  EXPECT_EQ(Pt(10), 0);
  EXPECT_EQ(Pt(11), 0);
  EXPECT_EQ(Pt(6), 486);  // where the signal is back at the old onset's level
  EXPECT_EQ(Shape(3), 2);
  EXPECT_EQ(Shape(1), 2);
}

// Correction (e): a positive apex 2 samples before the row's onset, hardly above its own onset and
// 16 units above the QRS onset, is the start of the QRS.
TEST(PWaveAssemblyTest, PositiveWaveTouchingTheQrsIsItsStart) {
  AssemblyScene({{1, 0}, {440, 12}, {455, 12}, {466, 16}, {470, 0}, {500, 100}, {510, -20}, {520, 0}, {2700, 0}}, 468);
  Pt(1) = 455;
  Pt(4) = 466;
  Glob().WorkSign = 1;
  Assemble();
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Pt(6), 466);
  EXPECT_EQ(Pt(7), 470);
  EXPECT_EQ(Pt(4), 0);
  EXPECT_EQ(Shape(1), 1);
}

// ---- Rejections.

// A P wave on a steep base line far from the previous cycle's end is rejected; cycle 1 has no
// previous end to compare with.
TEST(PWaveRejectionTest, SteepPBaseFarFromThePreviousEnd) {
  const test::DrawnComplex c = test::WithP({{330, -70}, {430, -20}, {442, -2}, {455, -7}, {469, 0}});
  RecognizeAfterT(1, 1, c, 330);
  EXPECT_EQ(Arrays().RecogFail[1][1], 0);
  RecognizeAfterT(1, 2, c, 330);
  EXPECT_EQ(Arrays().RecogFail[1][2], 1);
}

/// A hand-made left polyline after a QRS start already recognised (onset 470, R apex 490), with the
/// cursor at vertex 3 (the onset), over a drawn signal; the window from d1.
void HandMadeLeftSide(std::initializer_list<test::HandVertex> polyline, const test::Corners& signal, int d1,
                      int pSearchLimit = 0) {
  test::ResetRecognition();
  test::DrawLead(1, signal);
  test::SetLeftWindow(1, d1, 469, 600);
  test::SetContext({.rowQrsOnset = 470, .pSearchLimit = pSearchLimit});
  test::SetPolyline(polyline);
  Pt(6) = Pt(8) = 470;
  Pt(9) = 490;
  std::int16_t cursor = 3;
  RecognizePWave(cursor, 1, 1, 1);
}

const test::HandVertex kFar{510, 70, 10, -20}, kR{490, -60, 20, 100, 0, 490};

TEST(PWaveRejectionTest, OnsetSearchEndsFarFromTheApex) {
  HandMadeLeftSide({kFar, kR, {470, 20, 8, 0, 470}, {462, -20, 12, 6}, {450, -20, 35, 2}, {415, -25, 100, -10}},
                   {{1, 0}, {2700, 0}}, 400);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
  EXPECT_EQ(Pt(4), 462);
}

TEST(PWaveRejectionTest, EarlierWaveLeavesNoVertexForItsOnset) {
  HandMadeLeftSide({kFar, kR, {470, 20, 8, 0, 470}, {462, -20, 10, 8}, {452, 0, 25, 0}, {427, 30, 30, 0},
                    {397, -30, 17, 30}},
                   {{1, 0}, {380, 0}, {397, 30}, {427, 0}, {452, 0}, {462, 8}, {470, 0}, {2700, 0}}, 380);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
  EXPECT_EQ(Pt(4), 397);  // the larger earlier wave had become the P wave
}

// A negative P apex before the search limit, 30 or more samples from the window end, is rejected; the
// same apex after the limit takes the limit as its onset.
TEST(PWaveRejectionTest, NegativeApexBeforeTheSearchLimit) {
  const auto run = [](int limit) {
    HandMadeLeftSide({kFar, kR, {470, 2, 30, 0}, {440, 10, 40, -12}}, {{1, 0}, {420, 0}, {440, -12}, {470, 0}, {2700, 0}}, 400,
                     limit);
  };
  run(450);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
  run(430);
  EXPECT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_GE(Pt(1), 430);
}

TEST(PWaveRejectionTest, NoRoomBetweenWindowEndAndAnchor) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {2700, 0}});
  test::SetContext({.rowQrsOnset = 470});
  test::SetPolyline({kFar, kR, {470, 0, 30, 0}});
  Flank().D1 = 475;  // the window end lies right of the QRS onset
  Flank().BaseX = 469;
  Pt(6) = Pt(8) = 470;
  Pt(9) = 490;
  std::int16_t cursor = 3;
  RecognizePWave(cursor, 1, 1, 1);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
}

}  // namespace
}  // namespace veltrum

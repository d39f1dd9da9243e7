// The end of the QRS on the right polyline: drawn complexes of the usual shapes (their corners are the
// truth), and hand-made vertex tables for the onset reset, the pass-2 look-ahead, the second R dropped
// again, the J refinement and its rejection, and the reads past the last vertex; BaselineCrossing.
#include <gtest/gtest.h>

#include <string>

#include "measurement/stage3/sj_recognition.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

struct QrsEndCase {
  std::string name;
  test::Corners qrs;  // from the QRS onset at 470 on; a P wave before it, a T wave after
  int q0, r, s0;      // the cycle's QRS points
  int qNadir, rApex, s1Nadir, r2Apex, sNadir, j;
  int rForm, sForm, rsForm;  // shape codes 3, 4 and 6 after the measures
  int q, r1, r2, s1, s;      // parameters 4, 5, 6, 8, 9 (signal units)
};

class QrsEndTest : public ::testing::TestWithParam<QrsEndCase> {};

TEST_P(QrsEndTest, WavesAtTheDrawnCorners) {
  const QrsEndCase& c = GetParam();
  test::ResetRecognition();
  Arrays().R_R = 200;
  test::DrawnComplex d{.signal = {{1, 0}, {400, 0}, {415, 10}, {430, 0}}, .q0 = c.q0, .r = c.r, .s0 = c.s0};
  d.signal.insert(d.signal.end(), c.qrs.begin(), c.qrs.end());
  d.signal.insert(d.signal.end(), {{540, 0}, {580, 30}, {620, 0}, {2700, 0}});
  test::RecognizeWholeComplex(1, d);
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Pt(6), 470);
  EXPECT_EQ(Pt(7), c.qNadir);
  EXPECT_EQ(Pt(9), c.rApex);
  EXPECT_EQ(Pt(10), c.s1Nadir);
  EXPECT_EQ(Pt(11), c.r2Apex);
  EXPECT_EQ(Pt(12), c.sNadir);
  EXPECT_EQ(Pt(13), c.j);
  EXPECT_EQ(Shape(3), c.rForm);
  EXPECT_EQ(Shape(4), c.sForm);
  EXPECT_EQ(Shape(6), c.rsForm);
  EXPECT_EQ(Param(4), c.q);
  EXPECT_EQ(Param(5), c.r1);
  EXPECT_EQ(Param(6), c.r2);
  EXPECT_EQ(Param(8), c.s1);
  EXPECT_EQ(Param(9), c.s);
  EXPECT_NEAR(Param(28), c.j - Pt(8), 8);  // the QRS end lies on the flat end before J
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QrsEndTest,
    ::testing::Values(
        QrsEndCase{"Rs", {{470, 0}, {490, 100}, {505, -20}, {512, 0}}, 470, 490, 505,  //
                   0, 490, 0, 0, 505, 512, 2, 3, 0, 0, 100, 0, 0, 20},
        QrsEndCase{"rS", {{470, 0}, {478, 15}, {495, -80}, {515, 0}}, 470, 478, 495,  //
                   0, 478, 0, 0, 495, 515, 2, 3, 0, 0, 15, 0, 0, 80},
        // No S: the R downstroke ends at J, shape code 4 = 1.
        QrsEndCase{"qR", {{470, 0}, {476, -10}, {490, 100}, {510, 0}}, 476, 490, 510,  //
                   476, 490, 0, 0, 0, 510, 2, 1, 0, 10, 100, 0, 0, 0},
        QrsEndCase{"qRs", {{470, 0}, {476, -10}, {490, 100}, {505, -20}, {515, 0}}, 476, 490, 505,  //
                   476, 490, 0, 0, 505, 515, 2, 3, 0, 10, 100, 0, 0, 20},
        // R, S and R': the first S is point 10, R' point 11; an RSR' ends with codes 3 = 2 and 6 = 5.
        QrsEndCase{"RSRprime", {{470, 0}, {482, 80}, {490, -30}, {500, 60}, {515, 0}}, 470, 482, 490,  //
                   0, 482, 490, 500, 0, 515, 2, 1, 5, 0, 80, 60, 30, 0},
        // QS: no R; the one negative wave is the last S.
        QrsEndCase{"QS", {{470, 0}, {490, -100}, {515, 0}}, 470, 470, 490,  //
                   0, 0, 0, 0, 490, 515, 1, 3, 0, 0, 0, 0, 0, 100}),
    [](const auto& p) { return p.param.name; });

// Hand-made right flanks: vertex 1 left of R, vertex 2 at R, the rest rightwards; the base line level.
void HandFlank(const std::vector<test::HandVertex>& vertices, const test::Corners& signal, int rowOnset) {
  test::DrawLead(1, signal);
  test::SetRightWindow(1, 470, 700);
  test::SetContext({.rowQrsOnset = rowOnset});
  test::SetPolyline(vertices);
}

// A small, short complex found 20 samples after the row's onset starts at the row's onset; the P points
// within 10 samples before it go. A taller one of the same length stays where it was found.
TEST(SjOnsetResetTest, SmallShortComplexMovesToTheRowOnset) {
  for (int rHeight : {20, 40}) {
    test::ResetRecognition();
    HandFlank({{478, 80, 10, -2}, {488, -60, 4, rHeight}, {492, 40, 5, -5}, {497, 2, 10, 0}, {507, 0, 30, 0}},
              {{1, 0}, {480, 0}, {488, rHeight}, {492, -5}, {497, 0}, {2700, 0}}, 460);
    Pt(1) = 420;
    Pt(4) = 455;
    Pt(5) = 460;
    Pt(6) = Pt(8) = 480;
    Pt(9) = 488;
    Param(2) = 7;
    std::int16_t cursor = 0;
    RecognizeSJ(cursor, 1, 1);
    ASSERT_EQ(Arrays().RecogFail[1][1], 0) << rHeight;
    EXPECT_EQ(Pt(12), 492) << rHeight;
    EXPECT_EQ(Pt(13), 497) << rHeight;
    const bool reset = rHeight == 20;  // 25 units from R to S, below 31
    EXPECT_EQ(Pt(6), reset ? 460 : 480) << rHeight;
    EXPECT_EQ(Flank().BaseX, reset ? 460 : 480) << rHeight;
    EXPECT_EQ(Pt(8), reset ? 0 : 480) << rHeight;
    EXPECT_EQ(Pt(5), reset ? 0 : 460) << rHeight;
    EXPECT_EQ(Pt(4), reset ? 0 : 455) << rHeight;
    EXPECT_EQ(Pt(1), 420) << rHeight;
    EXPECT_EQ(Param(2), reset ? 0 : 7) << rHeight;
  }
}

// A steep segment before the expected J: pass 1 ends the QRS at the flat vertex before it, pass 2 goes
// on to the vertex after it and marks the notch.
TEST(SjPassTwoTest, SteepSegmentBeforeTheExpectedJ) {
  for (int pass : {1, 2}) {
    test::ResetRecognition();
    HandFlank({{478, 80, 10, -2}, {488, -60, 4, 60}, {492, 50, 5, -20}, {497, 5, 4, 5}, {501, 30, 4, 8},
               {505, 3, 20, 15}, {525, 0, 50, 15}},
              {{1, 0}, {2700, 0}}, 470);
    RecogCtx().Stage3Pass = static_cast<std::uint8_t>(pass);
    Pt(6) = 470;
    Pt(9) = 488;
    std::int16_t cursor = 0;
    RecognizeSJ(cursor, 1, 1);
    ASSERT_EQ(Arrays().RecogFail[1][1], 0) << pass;
    EXPECT_EQ(Pt(12), 492) << pass;
    EXPECT_EQ(Pt(13), pass == 1 ? 497 : 505) << pass;
    EXPECT_EQ(cursor, pass == 1 ? 4 : 6) << pass;
    EXPECT_EQ(Shape(6), pass == 1 ? 0 : 6) << pass;
  }
}

struct SecondRCase {
  int j;        // position of the J vertex
  int meanRR;   // R_R
  bool kept;
};

class SjSecondRTest : public ::testing::TestWithParam<SecondRCase> {};

// An R' whose J lies 61 samples or more after R (49 or more at a mean RR up to 139) is dropped again:
// its first S becomes the S and J moves back to where the first S upstroke meets the onset level.
TEST_P(SjSecondRTest, KeptOrDropped) {
  const SecondRCase& c = GetParam();
  test::ResetRecognition();
  Arrays().R_R = static_cast<std::int16_t>(c.meanRR);
  HandFlank({{478, 80, 10, -2}, {488, -60, 5, 80}, {493, 60, 5, -30}, {498, -60, 5, 40}, {c.j - 10, 50, 10, -20},
             {c.j, 5, 20, 0}, {c.j + 20, 0, 30, 0}},
            {{1, 0}, {470, 0}, {488, 80}, {493, -30}, {498, 40}, {c.j - 10, -20}, {c.j, 0}, {2700, 0}}, 478);
  RecogCtx().ExpJ = static_cast<std::int16_t>(c.j + 2);
  Pt(6) = 470;
  Pt(9) = 488;
  std::int16_t cursor = 0;
  RecognizeSJ(cursor, 1, 1);
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  if (c.kept) {
    EXPECT_EQ(Shape(3), 5);
    EXPECT_EQ(Pt(10), 493);
    EXPECT_EQ(Pt(11), 498);
    EXPECT_EQ(Pt(12), c.j - 10);
    EXPECT_EQ(Pt(13), c.j);
  } else {
    EXPECT_EQ(Shape(3), 2);
    EXPECT_EQ(Shape(4), 3);
    EXPECT_EQ(Pt(10), 0);
    EXPECT_EQ(Pt(11), 0);
    EXPECT_EQ(Pt(12), 493);
    EXPECT_EQ(Pt(13), 495);  // the sample of the first S upstroke nearest the onset level (-2)
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, SjSecondRTest,
                         ::testing::Values(SecondRCase{536, 200, true}, SecondRCase{540, 140, true},
                                           SecondRCase{540, 139, false}, SecondRCase{549, 200, false}));

// A J 45 or more units above the onset level after an S: moved back to the flattest vertex after the
// S when it lies within 29 units of the onset level, else to the sample nearest that level; rejected
// when no sample between the S and J comes within 45 units.
TEST(SjRefineJTest, HighJMovesBackOrIsRejected) {
  struct Case {
    const char* name;
    int flatVertexLevel;  // Sig at vertex 4 (a flat vertex of the upstroke)
    bool gap;             // the samples of the upstroke near the onset level are blanked
    int j;                // expected J, 0 = rejected
  } cases[] = {{"FlatVertexNearOnsetLevel", 10, false, 497}, {"FlatVertexTooHigh", 35, false, 495}, {"NoSampleNear", 35, true, 0}};
  for (const Case& c : cases) {
    test::ResetRecognition();
    HandFlank({{478, 80, 10, -2}, {488, -60, 5, 100}, {493, 60, 4, -50}, {497, 10, 6, c.flatVertexLevel},
               {503, 40, 4, 50}, {507, 2, 20, 60}, {527, 0, 30, 60}},
              {{1, 0}, {470, 0}, {488, 100}, {493, -50}, {497, c.flatVertexLevel}, {503, 50}, {507, 60}, {2700, 60}},
              470);
    RecogCtx().ExpJ = 530;  // the upstroke and J at 507 lie well inside the window
    if (c.gap)
      for (int x = 494; x <= 502; ++x) Arrays().Sig[1][x] = kBlankSample;
    Pt(6) = 470;
    Pt(9) = 488;
    std::int16_t cursor = 0;
    RecognizeSJ(cursor, 1, 1);
    EXPECT_EQ(Arrays().RecogFail[1][1], c.j == 0 ? 1 : 0) << c.name;
    if (c.j == 0) continue;
    EXPECT_EQ(Pt(12), 493) << c.name;
    EXPECT_EQ(Pt(13), c.j) << c.name;
  }
}

// A descent that runs through all 30 vertices reads the segments after the last one (the zero pad)
// and is rejected when the vertices run out.
TEST(SjVertexTableTest, DescentPastTheLastVertex) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {2700, 0}});
  test::SetContext({.rowQrsOnset = 470});
  FlankApproxState& f = Flank();
  test::SetPolyline({{478, 80, 10, -2}, {488, -30, 5, 100}});
  for (int k = 3; k <= kMaxVertices; ++k) {
    f.B[k] = static_cast<std::int16_t>(488 + 5 * (k - 2));
    f.A[k] = -30;
    f.D[k] = 5;
    f.H[k] = static_cast<std::int16_t>(100 - 3 * k);
  }
  f.jk = kMaxVertices;
  RecogCtx().ExpJ = 700;
  Pt(6) = 470;
  Pt(9) = 488;
  std::int16_t cursor = 0;
  RecognizeSJ(cursor, 1, 1);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
  EXPECT_EQ(Pt(13), 0);
  EXPECT_EQ(cursor, kMaxVertices + 1);
}

struct CrossingCase {
  std::string name;
  int pa, ha, pb, hb;
  int blank;     // a blanked sample on the walk, 0 = none
  int expected;
};

class BaselineCrossingTest : public ::testing::TestWithParam<CrossingCase> {};

// The signal rises from -20 at 500 to +20 at 510 (0 at 505) over a level base line at 0.
TEST_P(BaselineCrossingTest, CrossingOfTheBaseLine) {
  const CrossingCase& c = GetParam();
  test::ResetRecognition();
  test::DrawLead(1, {{1, -20}, {500, -20}, {510, 20}, {2700, 20}});
  if (c.blank != 0) Arrays().Sig[1][c.blank] = kBlankSample;
  Flank().BaseX = 400;
  Flank().BaseY = 0;
  Flank().BaseSlope = 0;
  Pt(12) = static_cast<std::int16_t>(c.pa);
  Ht(12) = static_cast<std::int16_t>(c.ha);
  Pt(9) = static_cast<std::int16_t>(c.pb);
  Ht(9) = static_cast<std::int16_t>(c.hb);
  EXPECT_EQ(BaselineCrossing(1, 12, 9), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaselineCrossingTest,
    ::testing::Values(CrossingCase{"EqualHeights", 500, 7, 510, 7, 0, 500},
                      CrossingCase{"NoFirstPoint", 0, -20, 510, 20, 0, 510},
                      CrossingCase{"NoSecondPoint", 500, -20, 0, 20, 0, 500},
                      // The last sample at or below the base line on the walk from the S.
                      CrossingCase{"WalkRight", 500, -20, 510, 20, 0, 505},
                      // The walk from the R leftwards is above the base line at once: the estimate.
                      CrossingCase{"WalkFromAbove", 510, 20, 500, -20, 0, 505},
                      // A blanked sample forgets the sample remembered before it.
                      CrossingCase{"BlankOnTheWalk", 500, -20, 510, 20, 504, 505},
                      // Blanked at the crossing: nothing remembered, the estimate 20 / 80 * 10 = 2.5 -> 2.
                      CrossingCase{"BlankAtTheCrossing", 500, -20, 510, 60, 505, 502},
                      // The estimate from the heights when no sample is at or below: 12 / 16 * 10.
                      CrossingCase{"EstimateOnly", 508, 12, 518, -4, 0, 516}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace veltrum

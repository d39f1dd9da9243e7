// The QRS start on the left polyline: drawn complexes of the usual shapes (their corners are the truth),
// and hand-made vertex tables for the rules' edge cases and rejections.
#include <gtest/gtest.h>

#include <string>

#include "measurement/stage3/q_onset_recognition.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

struct QrsStartCase {
  std::string name;
  test::Corners qrs;       // from the QRS onset at 470 on; the signal is 0 before
  int q0, r, s0;           // the cycle's QRS points
  int onset, qNadir, rFoot, rApex, s1Nadir, r2Apex;
  int slur, rForm, notch;  // shape codes 2, 3 and 6
};

class QrsStartTest : public ::testing::TestWithParam<QrsStartCase> {};

TEST_P(QrsStartTest, PointsAtTheDrawnCorners) {
  const QrsStartCase& c = GetParam();
  test::ResetRecognition();
  test::DrawnComplex d{.signal = {{1, 0}}, .q0 = c.q0, .r = c.r, .s0 = c.s0};
  d.signal.insert(d.signal.end(), c.qrs.begin(), c.qrs.end());
  d.signal.push_back({2700, 0});
  test::PrepareLeftFlank(1, 1, d);
  std::int16_t cursor = 0;
  RecognizeQOnset(cursor, 1, 1);
  EXPECT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Pt(6), c.onset);
  EXPECT_EQ(Pt(7), c.qNadir);
  EXPECT_EQ(Pt(8), c.rFoot);
  EXPECT_EQ(Pt(9), c.rApex);
  EXPECT_EQ(Pt(10), c.s1Nadir);
  EXPECT_EQ(Pt(11), c.r2Apex);
  EXPECT_EQ(Shape(2), c.slur);
  EXPECT_EQ(Shape(3), c.rForm);
  EXPECT_EQ(Shape(6), c.notch);
  EXPECT_EQ(RefRules().PWideSearch, 1);
  EXPECT_GT(cursor, 1);  // left at the last vertex used, for the P search
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QrsStartTest,
    ::testing::Values(
        // A q wave: the nadir is point 7; the R foot is left to the T recognition.
        QrsStartCase{"qR", {{470, 0}, {476, -10}, {490, 100}, {505, -20}, {520, 0}}, 476, 490, 505,
                     470, 476, 0, 490, 0, 0, 0, 2, 0},
        // No Q: the foot is the onset.
        QrsStartCase{"R", {{470, 0}, {490, 100}, {505, -20}, {520, 0}}, 470, 490, 505, 470, 0, 470, 490, 0, 0, 0, 2, 0},
        // QS: the centre (top of the largest fall) is the onset itself; no R wave, the onset 2 samples before.
        QrsStartCase{"QS", {{470, 0}, {490, -100}, {515, 0}}, 470, 470, 490, 468, 0, 470, 470, 0, 0, 0, 1, 0},
        // A small r before a deep S.
        QrsStartCase{"rS", {{470, 0}, {478, 15}, {495, -80}, {515, 0}}, 470, 478, 495, 470, 0, 470, 478, 0, 0, 0, 2, 0},
        // M shape: point 9 the left apex, 10 the dip, 11 the right apex.
        QrsStartCase{"NotchedR", {{470, 0}, {482, 70}, {487, 40}, {495, 100}, {510, -10}, {520, 0}}, 470, 495, 510,
                     470, 0, 470, 482, 487, 495, 0, 5, 0},
        // A slow initial rise below 0.6 mV before the steep R: the slurred start is marked.
        QrsStartCase{"SlurredStart", {{470, 0}, {480, 15}, {490, 100}, {505, -20}, {520, 0}}, 470, 490, 505,
                     470, 0, 470, 490, 0, 0, 2, 2, 0}),
    [](const auto& p) { return p.param.name; });

// Hand-made polylines: vertex 1 right of R, vertex 2 at R (sample 500), the window from 400.
void TwoVertexFlank(int angle) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {2700, 0}});
  test::SetLeftWindow(1, 400, 470, 600);
  test::SetContext({.rowQrsOnset = 470});
  test::SetPolyline({{510, 70, 10, -20}, {500, angle, 100, 100, 0, 500}});
}

struct TwoVertexCase {
  int angle;
  int fail, onset, rForm;
};

class TwoVertexTest : public ::testing::TestWithParam<TwoVertexCase> {};

// Segment 2 falls steeply: the descent runs out of vertices and the onset goes beside the window end.
// A nearly level segment 2: R without descent, onset 5 (angle below -8) or 2 samples left of R.
// Any other angle leaves the R apex unsettled.
TEST_P(TwoVertexTest, OnsetOrRejection) {
  const TwoVertexCase& c = GetParam();
  TwoVertexFlank(c.angle);
  std::int16_t cursor = 0;
  RecognizeQOnset(cursor, 1, 1);
  EXPECT_EQ(Arrays().RecogFail[1][1], c.fail);
  if (c.fail != 0) return;
  EXPECT_EQ(Pt(9), 500);
  EXPECT_EQ(Pt(6), c.onset);
  EXPECT_EQ(Shape(3), c.rForm);
  if (c.rForm == 1) {
    EXPECT_EQ(Pt(8), Pt(9));
  }
}

INSTANTIATE_TEST_SUITE_P(JkTwo, TwoVertexTest,
                         ::testing::Values(TwoVertexCase{-45, 0, 401, 2}, TwoVertexCase{-10, 0, 495, 1},
                                           TwoVertexCase{-5, 0, 498, 1}, TwoVertexCase{12, 0, 498, 1},
                                           TwoVertexCase{-20, 1, 0, 0}, TwoVertexCase{20, 1, 0, 0}));

TEST(QOnsetRejectionTest, ApexNeverSettled) {
  test::ResetRecognition();
  test::SetContext({.rowQrsOnset = 470});
  test::SetPolyline({{510, 70, 10, -20}, {500, 60, 5, 40}, {495, 50, 5, 60}, {490, 40, 5, 80}});
  std::int16_t cursor = 0;
  RecognizeQOnset(cursor, 1, 1);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
  EXPECT_EQ(Pt(9), 490);  // the points reached are kept
}

TEST(QOnsetRejectionTest, DescentBeyondVertexTwenty) {
  test::ResetRecognition();
  test::SetContext({.rowQrsOnset = 300});
  FlankApproxState& f = Flank();
  test::SetPolyline({{510, 70, 10, -20}, {500, -60, 2, 100}});
  for (int k = 3; k <= 24; ++k) {  // a long steep descent in short segments
    f.B[k] = static_cast<std::int16_t>(500 - 2 * (k - 2));
    f.A[k] = -60;
    f.D[k] = 2;
    f.H[k] = static_cast<std::int16_t>(100 - 4 * (k - 2));
  }
  f.jk = 24;
  std::int16_t cursor = 0;
  RecognizeQOnset(cursor, 1, 1);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
  EXPECT_EQ(cursor, 21);
}

// Step 4: a q wave of one vertex just below the base line; kept when the onset sample 2 before it lies
// at least 2 units higher, else the onset moves onto it.
struct SmallQCase {
  int depth;
  int onset, qNadir;
};

class SmallQTest : public ::testing::TestWithParam<SmallQCase> {};

TEST_P(SmallQTest, OneVertexQ) {
  const SmallQCase& c = GetParam();
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {472, 0}, {478, c.depth}, {490, 100}, {505, 0}, {2700, 0}});
  test::SetLeftWindow(1, 400, 472, 600);
  test::SetContext({.rowQrsOnset = 472});
  test::SetPolyline({{505, 70, 15, 0}, {490, -60, 12, 100, 0, 490}, {478, 20, 6, c.depth}, {472, 0, 72, 0}});
  std::int16_t cursor = 0;
  RecognizeQOnset(cursor, 1, 1);
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Pt(8), 478);
  EXPECT_EQ(Pt(6), c.onset);
  EXPECT_EQ(Pt(7), c.qNadir);
}

INSTANTIATE_TEST_SUITE_P(Depths, SmallQTest, ::testing::Values(SmallQCase{-6, 476, 478}, SmallQCase{-3, 478, 0}));

// A third R apex: point 11 keeps the higher of the two right apexes (the nearer on a tie); when the
// farther one stays, point 10 is the lower dip, else the dip next to the new left apex.
struct ThreeApexCase {
  std::string name;
  int rightApex, middleApex, rightDip, leftDip;
  int r2, s1;
};

class ThreeApexTest : public ::testing::TestWithParam<ThreeApexCase> {};

TEST_P(ThreeApexTest, SecondRChoice) {
  const ThreeApexCase& c = GetParam();
  test::ResetRecognition();
  const test::DrawnComplex d{.signal = {{1, 0},
                                        {470, 0},
                                        {478, 75},
                                        {482, c.leftDip},
                                        {488, c.middleApex},
                                        {492, c.rightDip},
                                        {498, c.rightApex},
                                        {510, -10},
                                        {520, 0},
                                        {2700, 0}},
                             .r = 498,
                             .s0 = 510};
  test::PrepareLeftFlank(1, 1, d);
  std::int16_t cursor = 0;
  RecognizeQOnset(cursor, 1, 1);
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_EQ(Shape(3), 5);
  EXPECT_EQ(Pt(9), 478);
  EXPECT_EQ(Pt(11), c.r2);
  EXPECT_EQ(Pt(10), c.s1);
}

INSTANTIATE_TEST_SUITE_P(
    Apexes, ThreeApexTest,
    ::testing::Values(ThreeApexCase{"FartherHigherLowerLeftDip", 100, 80, 50, 30, 498, 482},
                      ThreeApexCase{"FartherHigherLowerRightDip", 100, 80, 30, 50, 498, 492},
                      ThreeApexCase{"NearerHigher", 80, 100, 50, 30, 488, 482}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace veltrum

namespace veltrum {
namespace {

// A tremor-like flank fills all 30 vertices; the left recognisers read up to three vertices past the
// last one (the zero pad) and end in a rejection or with their points inside the window.
TEST(LeftRecognisersTest, ThirtyVertexFlank) {
  test::ResetRecognition();
  test::DrawnComplex d{.signal = {{1, 0}}, .qn = 300};  // the whole window at full rate, as the QRS span is
  for (int p = 300; p < 466; p += 6) d.signal.insert(d.signal.end(), {{p, 0}, {p + 3, 20}});
  d.signal.insert(d.signal.end(), {{470, 0}, {490, 100}, {505, -20}, {520, 0}, {2700, 0}});
  test::RecognizeLeftSide(1, 1, d);
  EXPECT_EQ(Flank().jk, kMaxVertices);
  const int fail = Arrays().RecogFail[1][1];
  ASSERT_TRUE(fail == 0 || fail == 1);
  if (fail == 0) {
    EXPECT_EQ(Pt(9), 490);
    for (int k : {1, 4, 5, 6}) {
      if (Pt(k) != 0) {
        EXPECT_TRUE(Pt(k) >= Flank().D1 && Pt(k) <= 490) << k << " " << Pt(k);
      }
    }
  }
}

}  // namespace
}  // namespace veltrum

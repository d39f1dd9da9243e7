// The ST-T and the measures of a complex: hand-made right flanks for the start of the T search and the
// end of the apex walk at vertex 17; drawn T waves whose small second phase is a U wave or the T end;
// the QRS measures on hand-set points (a small initial r with and without an infarction known, a
// terminal slur except in V1, the QRS end without R or S, the last S not counted); R width and T
// asymmetry.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "measurement/stage3/stt_parts.h"
#include "measurement/stage3/stt_recognition.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

// A right flank after RecognizeSJ: QRS onset 470 (the base line's anchor, level 0), R at 490 (vertex
// 2), J at `j` (vertex 3, where the cursor stands), then the vertices given; the flank ends 20 samples
// after the last one. Sig and AnalysisECG are drawn from the corners.
std::int16_t FlankAfterJ(int j, const std::vector<test::HandVertex>& after, const test::Corners& signal) {
  test::ResetRecognition();
  Arrays().R_R = 200;
  test::DrawLead(1, signal);
  std::vector<test::HandVertex> v = {{480, 80, 10, -2}, {490, -70, j - 490, 100}, {j, 0, 0, 0}};
  v.insert(v.end(), after.begin(), after.end());
  test::SetPolyline(v);
  test::SetRightWindow(1, 470, v.back().b + 20);
  Pt(6) = Pt(8) = 470;
  Pt(9) = 490;
  Pt(13) = static_cast<std::int16_t>(j);
  return 3;
}

struct SearchStartCase {
  int meanRR, qrsWidth, early;  // the first candidate lies `early` samples after J
  bool taken;
};

class TSearchStartTest : public ::testing::TestWithParam<SearchStartCase> {};

// The T search starts 10 samples after J at a mean RR below 100 or after a QRS of 40 samples or more,
// else 15 (RR below 130) or 20 samples after J: an earlier hump is not a T candidate, and the T apex
// is the later, smaller one.
TEST_P(TSearchStartTest, EarlyHumpTakenOrSkipped) {
  const SearchStartCase& c = GetParam();
  const int j = 470 + c.qrsWidth, early = j + c.early, late = j + 50;
  std::int16_t cursor = FlankAfterJ(j, {{early, -10, late - early, 20}, {late, -20, 20, 10}, {late + 20, 0, 10, 0}},
                                    {{1, 0}, {j, 0}, {early, 20}, {late, 10}, {late + 20, 0}, {2700, 0}});
  Arrays().R_R = static_cast<std::int16_t>(c.meanRR);
  Flank().A[3] = 30;  // J rises into the early hump
  RecognizeSTT(cursor, 1, 1, 1);
  EXPECT_EQ(Pt(16), c.taken ? early : late);
  EXPECT_EQ(Glob().WorkSign, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, TSearchStartTest,
                         ::testing::Values(SearchStartCase{99, 30, 12, true}, SearchStartCase{100, 39, 12, false},
                                           SearchStartCase{100, 39, 17, true}, SearchStartCase{130, 39, 17, false},
                                           SearchStartCase{130, 40, 12, true}));

// The walk to the T apex gives up after vertex 17: an apex at vertex 18 is still reached (from 17),
// one at vertex 19 is never examined and the complex has no T apex and no T measures.
TEST(TApexWalkTest, EndsAtVertexSeventeen) {
  for (int apexVertex : {18, 19}) {
    std::vector<test::HandVertex> after;
    test::Corners signal = {{1, 0}};
    for (int k = 4; k <= apexVertex + 2; ++k) {
      const int b = 500 + 5 * (k - 4), h = k == apexVertex ? 30 : 0;
      const int a = k == apexVertex - 1 ? 45 : (k == apexVertex ? -45 : 0);
      after.push_back({b, a, 5, h});
      signal.push_back({b, h});
    }
    signal.push_back({2700, 0});
    std::int16_t cursor = FlankAfterJ(500 - 5, after, signal);
    RecognizeSTT(cursor, 1, 1, 1);
    const int apex = 500 + 5 * (apexVertex - 4);
    EXPECT_EQ(Pt(16), apexVertex == 18 ? apex : 0) << apexVertex;
    EXPECT_EQ(Param(13), apexVertex == 18 ? 30 : 0) << apexVertex;
    EXPECT_GT(Pt(18), 0) << apexVertex;  // the T end still falls back on the flank end
  }
}

struct SecondPhaseCase {
  std::string name;
  test::Corners t;  // the T wave after the QRS
  int apex, second, end, uApex;
  double tPlus, tMinus;  // parameters 13 and 14
};

class SmallSecondPhaseTest : public ::testing::TestWithParam<SecondPhaseCase> {};

// A small second phase after a larger first: after an inverted T it is a U wave, the T ending where
// the signal crosses the base line between them (between block centres the blanks leave the crossing
// to the estimate from the two heights: 573 + 37 / 42 * 55); after an upright T less than a fifth as
// deep it is the T end, the base line is drawn again to it, and the end found before becomes point 19.
TEST_P(SmallSecondPhaseTest, UWaveOrTEnd) {
  const SecondPhaseCase& c = GetParam();
  test::ResetRecognition();
  Arrays().R_R = 200;
  test::DrawnComplex d{.signal = {{1, 0}, {400, 0}, {415, 10}, {430, 0}, {470, 0}, {490, 100}, {505, -20}, {512, 0}}};
  d.signal.insert(d.signal.end(), c.t.begin(), c.t.end());
  d.signal.push_back({2700, 0});
  d.windowEnd = 680;
  test::RecognizeWholeComplex(1, d);
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  EXPECT_NEAR(Pt(16), c.apex, 3);
  EXPECT_EQ(Pt(17), c.second);
  EXPECT_NEAR(Pt(18), c.end, 3);
  EXPECT_NEAR(Pt(19), c.uApex, 3);
  EXPECT_NEAR(Param(13), c.tPlus, 4);  // the apex as a block mean
  EXPECT_NEAR(Param(14), c.tMinus, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SmallSecondPhaseTest,
    ::testing::Values(SecondPhaseCase{"InvertedTThenU", {{540, 0}, {575, -40}, {610, 0}, {625, 6}, {640, 0}},
                                      575, 0, 621, 628, 0, 40},
                      SecondPhaseCase{"UprightTSmallTrough", {{540, 0}, {575, 40}, {610, 0}, {620, -5}, {630, 0}},
                                      575, 0, 620, 628, 40, 0}),
    [](const auto& p) { return p.param.name; });

// ---- The QRS measures on hand-set points (steps 13 onwards); the signals are flat, the base line 0.

void QrsPoints(std::initializer_list<std::pair<int, std::pair<int, int>>> points) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {2700, 0}});
  test::SetRightWindow(1, 470, 700);
  Glob().AnIsh.kd1 = Glob().AnIsh.kd2 = 0;
  Glob().CmpDgnCode1 = Glob().CmpDgnCode2 = 0;
  for (const auto& [k, ph] : points) {
    Pt(k) = static_cast<std::int16_t>(ph.first);
    Ht(k) = static_cast<std::int16_t>(ph.second);
  }
}

struct SmallRCase {
  std::string name;
  int qHeight;      // Ht(7); the r stands 4 units above it
  int noise, mains; // Trem, Asin
  int code, where;  // an infarction code (6, 7, 12) and where it is known: 1 kd1, 2 kd2, 3/4 the compared ECG
  bool dropped;
  bool qs;          // dropped behind a clear Q: a QS complex
};

class SmallInitialRTest : public ::testing::TestWithParam<SmallRCase> {};

TEST_P(SmallInitialRTest, KeptOrDropped) {
  const SmallRCase& c = GetParam();
  QrsPoints({{6, {470, 0}}, {7, {474, c.qHeight}}, {8, {470, 0}}, {9, {478, c.qHeight + 4}}, {12, {495, -60}},
             {13, {515, 0}}});
  Arrays().Trem[1] = static_cast<std::int16_t>(c.noise);
  Arrays().Asin[1] = static_cast<std::int16_t>(c.mains);
  AnalysisGlobals& g = Glob();
  std::int16_t* field[] = {nullptr, &g.AnIsh.kd1, &g.AnIsh.kd2, &g.CmpDgnCode1, &g.CmpDgnCode2};
  if (c.where > 0) *field[c.where] = static_cast<std::int16_t>(c.code);
  MeasureQrsAndSt(1);
  if (!c.dropped) {
    EXPECT_EQ(Pt(9), 478);
    EXPECT_EQ(Pt(7), 474);
    EXPECT_EQ(Shape(3), 2);
  } else if (c.qs) {
    EXPECT_EQ(Pt(9), 0);
    EXPECT_EQ(Pt(7), 0);
    EXPECT_EQ(Pt(8), 470);
    EXPECT_EQ(Shape(3), 1);
    EXPECT_EQ(Param(4), 0);
  } else {  // the QRS onset moves to the former r apex
    EXPECT_EQ(Pt(9), 0);
    EXPECT_EQ(Pt(7), 0);
    EXPECT_EQ(Pt(6), 478);
    EXPECT_EQ(Pt(8), 478);
    EXPECT_EQ(Shape(3), 1);
  }
}

// r = 4, noise 3: 4 - 1.5 >= 2.4 and the noise and mains levels are low, so it stays; an infarction
// known from any of the four codes drops it (4 - 1.5 < 5 at a noise above 2); mains above 7 drops it.
INSTANTIATE_TEST_SUITE_P(
    Rules, SmallInitialRTest,
    ::testing::Values(SmallRCase{"Kept", -1, 3, 0, 0, 0, false, false},
                      SmallRCase{"InfarctionInKd1", -1, 3, 0, 6, 1, true, false},
                      SmallRCase{"InfarctionInKd2", -1, 3, 0, 7, 2, true, false},
                      SmallRCase{"InfarctionCompared1", -1, 3, 0, 12, 3, true, false},
                      SmallRCase{"InfarctionCompared2", -1, 3, 0, 6, 4, true, false},
                      SmallRCase{"OtherDiagnosis", -1, 3, 0, 5, 1, false, false},
                      SmallRCase{"InfarctionInQuietLead", -1, 2, 0, 6, 1, false, false},
                      SmallRCase{"MainsInterference", -1, 3, 8, 0, 0, true, false},
                      SmallRCase{"BehindClearQ", -10, 9, 0, 0, 0, true, true}),
    [](const auto& p) { return p.param.name; });

// A small R' over a short end above the base line is a terminal slur of one R, except in V1, where
// the same complex stays an RSR' (shape code 6 = 5).
TEST(TerminalSlurTest, SlurExceptInV1) {
  for (int lead : {2, 7}) {
    QrsPoints({{6, {470, 0}}, {8, {470, 0}}, {9, {478, 60}}, {10, {486, -10}}, {11, {490, 25}}, {13, {499, 8}}});
    Shape(3) = 5;
    test::DrawLead(lead, {{1, 0}, {2700, 0}});
    MeasureQrsAndSt(lead);
    EXPECT_EQ(Shape(3), 2) << lead;
    EXPECT_EQ(Param(5), 60) << lead;
    if (lead == 2) {
      EXPECT_EQ(Pt(11), 0);
      EXPECT_EQ(Pt(12), 486);  // the first S is the S
      EXPECT_EQ(Param(9), 10);
      EXPECT_EQ(Shape(14), 2);
      EXPECT_EQ(Shape(6), 6);
    } else {
      EXPECT_EQ(Pt(11), 490);
      EXPECT_EQ(Param(6), 25);
      EXPECT_EQ(Param(8), 10);
      EXPECT_EQ(Shape(6), 5);
    }
  }
}

// The QRS end is found back from J over the flat end, at most 0.7 of the way to the last QRS wave;
// with no R or S point at all it is J itself (the reading chosen for that open case). Point 9 at the
// onset with no height is how the left side leaves a complex without R; it is dropped as too small.
TEST(QrsDurationTest, EndFoundBackFromJ) {
  QrsPoints({{6, {470, 0}}, {8, {470, 0}}, {9, {470, 0}}, {12, {490, -30}}, {13, {500, 0}}});
  MeasureQrsAndSt(1);
  EXPECT_EQ(Pt(9), 0);
  EXPECT_EQ(Param(28), 493 - 470);
  QrsPoints({{6, {470, 0}}, {8, {470, 0}}, {9, {470, 0}}, {13, {500, 0}}});
  MeasureQrsAndSt(1);
  EXPECT_EQ(Pt(9), 0);
  EXPECT_EQ(Param(28), 500 - 470);
}

// A last S whose depth and the ST level add up to less than 5 units is not counted.
TEST(LastSTest, NotCountedAboveTheStLevel) {
  for (int st : {0, -5}) {
    QrsPoints({{6, {470, 0}}, {8, {470, 0}}, {9, {480, 60}}, {12, {490, -8}}, {13, {500, st}}});
    MeasureQrsAndSt(1);
    EXPECT_EQ(Param(12), st);
    EXPECT_EQ(Param(9), st == 0 ? 8 : 0) << st;
    EXPECT_EQ(Param(10), st == 0 ? 8 : 0) << st;
  }
}

struct WidthCase {
  std::string name;
  test::Corners r;
  int rApex, r2Apex, j;
  int width;
};

class RWidthTest : public ::testing::TestWithParam<WidthCase> {};

// The edges are the first samples from the onset forwards and from J backwards at least 5 units above
// their level that have reached half the R or stopped rising over 3 samples.
TEST_P(RWidthTest, WidthAtHalfHeight) {
  const WidthCase& c = GetParam();
  QrsPoints({{6, {470, 0}}, {8, {470, 0}}, {9, {c.rApex, 0}}, {11, {c.r2Apex, 0}}, {13, {c.j, 0}}});
  test::DrawLead(1, c.r);
  RightFlankMeasures(1);
  EXPECT_EQ(Param(23), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RWidthTest,
    ::testing::Values(WidthCase{"Triangle", {{1, 0}, {470, 0}, {480, 100}, {490, 0}, {2700, 0}}, 480, 0, 490, 11},
                      // Of R and R' the higher is the top; the edges still reach half of it.
                      WidthCase{"HigherRPrime", {{1, 0}, {470, 0}, {476, 60}, {480, 40}, {486, 100}, {496, 0}, {2700, 0}},
                                476, 486, 496, 17},
                      WidthCase{"NoRWave", {{1, 0}, {2700, 0}}, 0, 0, 490, 0}),
    [](const auto& p) { return p.param.name; });

// T asymmetry: the slope of the leg after the apex minus that of the leg before it; a leg of 15
// samples or more is measured from 5 samples in.
TEST(SegmentRulesTest, TAsymmetry) {
  struct Case {
    const char* name;
    test::Corners t;
    int onset, apex, end;
    double asymmetry;
  } cases[] = {
      {"Symmetric", {{1, 0}, {500, 0}, {510, 20}, {520, 0}, {2700, 0}}, 500, 510, 520, 0},
      {"SlowFall", {{1, 0}, {500, 0}, {510, 20}, {530, 0}, {2700, 0}}, 500, 510, 530,
       std::atan(0.5) * 180 / std::numbers::pi - 45},
      // Legs of 20 and 20 samples: measured from 495 (still at 0) and 525 (at 5).
      {"LongLegs", {{1, 0}, {490, 0}, {495, 0}, {510, 20}, {530, 0}, {2700, 0}}, 490, 510, 530,
       (std::atan(15.0 / 30) - std::atan(20.0 / 30)) * 180 / std::numbers::pi},
  };
  for (const Case& c : cases) {
    QrsPoints({{15, {c.onset, 0}}, {16, {c.apex, 0}}, {18, {c.end, 0}}});
    test::DrawLead(1, c.t);
    SegmentRules(1, 15, 16, 18);
    EXPECT_NEAR(Param(21), c.asymmetry, 1e-9) << c.name;
  }
  Param(21) = 99;
  SegmentRules(1, 18, 16, 15);  // points out of order: nothing
  EXPECT_EQ(Param(21), 99);
}

}  // namespace
}  // namespace veltrum

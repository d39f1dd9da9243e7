#include "measurement/stage1/cycle_classification.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/measurement/cycle_fixture.h"

namespace veltrum {
namespace {

// Row 1 with five cycles, every lead typical: swing 100 (R 80, S 20), QRS 20 samples, R_R 200.
// Cycle 3 is classified; `changed` leads get a swing of 250 (R 230) there.
void TypicalRow(int lpr) {
  test::ResetCycleState(lpr);
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = 5;
  a.R_R = 200;
  a.Qs00 = 20;
  for (int c = 1; c <= lpr; ++c) {
    const int n = LeadOfColumn(1, c, lpr);
    a.DW[n] = 100, a.HR0[n] = 80, a.HS0[n] = 20, a.QS[n] = 20;
    for (int k = 1; k <= 5; ++k) {
      a.R[n][k] = static_cast<std::int16_t>(100 + 200 * k);
      a.QrsAmp[n][k] = 100, a.RAmp[n][k] = 80, a.SAmp[n][k] = 20, a.QS1[n][k] = 20;
    }
  }
  for (int k = 0; k <= 5; ++k) a.RR[1][k] = 200;
}

struct ClassCase {
  const char* name;
  int lpr;
  std::vector<int> changed;
  int before, after;  // intervals around cycle 3
  int pass;
  int ekstr;
  int expectEks;
  int expectIskChanged;
};
class ClassifyCyclesTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyCyclesTest, ClassesTheCycle) {
  const ClassCase& c = GetParam();
  TypicalRow(c.lpr);
  AnalysisArrays& a = Arrays();
  for (int n : c.changed) a.QrsAmp[n][3] = 250, a.RAmp[n][3] = 230;
  a.RR[1][2] = static_cast<std::int16_t>(c.before);
  a.RR[1][3] = static_cast<std::int16_t>(c.after);
  a.Ekstr = static_cast<std::uint8_t>(c.ekstr);
  CycleState().Stage1Pass = static_cast<std::uint8_t>(c.pass);
  ClassifyCycles(1, 3);
  EXPECT_EQ(a.Eks[1][3], c.expectEks);
  EXPECT_EQ(a.Ekstr, c.expectEks == 4 && c.ekstr == 0 ? 1 : c.ekstr);
  for (int n : c.changed) EXPECT_EQ(a.isk[n][3], c.expectIskChanged) << "lead " << n;
  EXPECT_EQ(a.isk[12][3], 0);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyCyclesTest,
    ::testing::Values(
        // Premature (0.7 of R_R) and 2.5 times the swing in I, V1, V2: class 4.
        ClassCase{"PrematureWideInChestLeads", 12, {1, 7, 8}, 140, 260, 1, 0, 4, 0},
        // The same swing after normal intervals in a 6-column row: 3 strong leads <= 0.6 * 6.
        ClassCase{"SixColumnsNotPremature", 6, {1, 7, 8}, 200, 200, 1, 0, 0, 0},
        // Premature but only limb leads differ: no chest lead, so not ectopic-like.
        ClassCase{"LimbLeadsOnlyFirstPass", 12, {1, 2, 3}, 140, 260, 1, 0, 0, 0},
        // In the second pass those leads are excluded; the cycle stays normal (intervals sum 2.0).
        ClassCase{"LimbLeadsOnlySecondPass", 12, {1, 2, 3}, 140, 260, 2, 0, 0, 3},
        // Inside one short span (sum 1.1 < 1.2): excluded, or ectopic once ectopy was found.
        ClassCase{"ShortSpanExcluded", 12, {1, 2, 3}, 100, 120, 2, 0, 3, 3},
        ClassCase{"ShortSpanEctopic", 12, {1, 2, 3}, 100, 120, 2, 1, 4, 3}),
    [](const auto& tc) { return tc.param.name; });

// Grades of one lead against its typical values (swing 100, QRS 20 samples, Qs00 20).
struct GradeCase {
  int swing, width;
  int expectAmp, expectWidth;
};
class GradeTest : public ::testing::TestWithParam<GradeCase> {};

TEST_P(GradeTest, GradesTheDistanceFromTheTypicalComplex) {
  TypicalRow(12);
  AnalysisArrays& a = Arrays();
  a.QrsAmp[1][3] = static_cast<std::int16_t>(GetParam().swing);
  a.QS1[1][3] = static_cast<std::int16_t>(GetParam().width);
  ClassifyCycles(1, 3);
  EXPECT_EQ(CycleState().AmpGrade[1], GetParam().expectAmp);
  EXPECT_EQ(CycleState().WidthGrade[1], GetParam().expectWidth);
  EXPECT_EQ(CycleState().AmpGradeCnt, GetParam().expectAmp == 0 ? 0 : (GetParam().expectAmp == 3 ? 2 : 1));
}
INSTANTIATE_TEST_SUITE_P(Cases, GradeTest,
                         ::testing::Values(GradeCase{135, 20, 0, 0},   // margin 35 is not above 35
                                           GradeCase{140, 20, 1, 0},   // 1.4 > 1.3, 40 > 35
                                           GradeCase{160, 20, 1, 0},   // 1.6 is not above 1.6
                                           GradeCase{161, 20, 2, 0}, GradeCase{200, 20, 2, 0},
                                           GradeCase{201, 20, 3, 0}, GradeCase{70, 20, 0, 0},
                                           GradeCase{69, 20, 1, 0}, GradeCase{49, 20, 2, 0},
                                           GradeCase{30, 20, 2, 0}, GradeCase{29, 20, 3, 0},
                                           GradeCase{100, 26, 0, 0},   // not above QS + 6
                                           GradeCase{100, 27, 0, 1}, GradeCase{100, 28, 0, 1},
                                           GradeCase{100, 29, 0, 2}, GradeCase{100, 32, 0, 2},
                                           GradeCase{100, 33, 0, 3}));

struct MeanCase {
  const char* name;
  std::vector<int> intervals;
  std::vector<int> eks;  // classes of cycles 1 .. intervals + 1 (missing: 0)
  int start;
  int expect;
};
class MeanRowRRTest : public ::testing::TestWithParam<MeanCase> {};

TEST_P(MeanRowRRTest, MeansTheUsableIntervals) {
  const MeanCase& c = GetParam();
  test::ResetCycleState(12);
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = static_cast<std::uint8_t>(c.intervals.size() + 1);
  for (std::size_t k = 0; k < c.intervals.size(); ++k) a.RR[1][static_cast<int>(k) + 1] = static_cast<std::int16_t>(c.intervals[k]);
  for (std::size_t k = 0; k < c.eks.size(); ++k) a.Eks[1][static_cast<int>(k) + 1] = static_cast<std::uint8_t>(c.eks[k]);
  a.RR_[1] = static_cast<std::int16_t>(c.start);
  MeanRowRR(1);
  EXPECT_EQ(a.RR_[1], c.expect);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, MeanRowRRTest,
    ::testing::Values(MeanCase{"ShortAndLongLeftOut", {200, 210, 90, 400}, {}, 205, 205},
                      MeanCase{"ShortButNotBelow150Kept", {200, 210, 160}, {}, 300, 190},
                      MeanCase{"HalfToEvenUp", {201, 202}, {}, 200, 202},
                      MeanCase{"HalfToEvenDown", {200, 201}, {}, 200, 200},
                      MeanCase{"ExcludedCyclesLeftOut", {200, 300, 210}, {0, 0, 3, 0}, 200, 200},
                      MeanCase{"AberrantKept", {200, 300}, {0, 2, 0}, 250, 250},
                      MeanCase{"NoneKeepsTheValue", {200}, {3, 0}, 123, 123}),
    [](const auto& tc) { return tc.param.name; });

}  // namespace
}  // namespace veltrum

#include "measurement/stage1/rr_irregularity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/measurement/cycle_fixture.h"

namespace veltrum {
namespace {

// Row 1 with the given intervals between cycles 1 .. n + 1, partial edge intervals 0, R_R = RR_ = 200.
// micss/macss hold the extremes of an earlier row that this row does not reach, so that the marking
// of this row's extremes stays out of the rhythm-code cases.
void RowOfIntervals(const std::vector<int>& rr, const std::vector<int>& eks = {}) {
  test::ResetCycleState(12);
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = static_cast<std::uint8_t>(rr.size() + 1);
  for (std::size_t k = 0; k < rr.size(); ++k) a.RR[1][static_cast<int>(k) + 1] = static_cast<std::int16_t>(rr[k]);
  for (std::size_t k = 0; k < eks.size(); ++k) a.Eks[1][static_cast<int>(k) + 1] = static_cast<std::uint8_t>(eks[k]);
  a.R_R = 200;
  a.RR_[1] = 200;
  a.micss = 1000;
  a.macss = 10;
}

struct IrregularCase {
  std::vector<int> rr;
  std::vector<int> eks;
  int expect;
};
class IrregularityTest : public ::testing::TestWithParam<IrregularCase> {};

TEST_P(IrregularityTest, FlagsNeighbouringIntervalsFarApart) {
  RowOfIntervals(GetParam().rr, GetParam().eks);
  CheckRRIrregularity(1);
  EXPECT_EQ(Arrays().Ar_w, GetParam().expect);
}
INSTANTIATE_TEST_SUITE_P(Cases, IrregularityTest,
                         ::testing::Values(IrregularCase{{200, 200, 270, 200}, {}, 1},  // 70 > 62
                                           IrregularCase{{200, 250}, {}, 0},   // 50 > 45 but 250 < 1.4 * 200
                                           IrregularCase{{200, 262}, {}, 0},   // 62 is not above 62
                                           IrregularCase{{200, 263}, {}, 1},
                                           IrregularCase{{100, 146}, {}, 1},   // 46 > 45 and 146 > 140
                                           IrregularCase{{200, 270}, {0, 4, 0}, 0}));  // not between normal cycles

// Rhythm codes Arit of cycles 1 .. n + 1, and the classes left.
struct CodeCase {
  const char* name;
  std::vector<int> rr;
  std::vector<int> expectArit;
  std::vector<int> expectEks;
};
class RhythmCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(RhythmCodeTest, CodesEveryInterval) {
  const CodeCase& c = GetParam();
  RowOfIntervals(c.rr);
  CheckRRIrregularity(1);
  std::vector<int> arit, eks;
  for (int k = 1; k <= Arrays().Cikl[1]; ++k) {
    arit.push_back(Arrays().Arit[1][k]);
    eks.push_back(Arrays().Eks[1][k]);
  }
  EXPECT_EQ(arit, c.expectArit);
  EXPECT_EQ(eks, c.expectEks);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RhythmCodeTest,
    ::testing::Values(
        CodeCase{"PauseAbove1_8", {200, 200, 420, 200, 200}, {0, 0, 0, 6, 0, 0}, {0, 0, 0, 0, 0, 0}},
        CodeCase{"PauseAbove1_5", {200, 200, 330, 200, 200}, {0, 0, 0, 6, 0, 0}, {0, 0, 0, 0, 0, 0}},
        CodeCase{"LongerThanMean", {200, 200, 240, 200, 200}, {0, 0, 0, 8, 0, 0}, {0, 0, 0, 0, 0, 0}},
        CodeCase{"NotLongEnough", {200, 200, 225, 200, 200}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        // p 0.75, s 2.25, q 0.5, 300 > 1.1 R_R, 300 > 1.05 * 200, 150 < 0.89 * 200: code 5; the
        // compensating pause after it gets none.
        CodeCase{"PrematureWithCompensation", {200, 150, 300, 200, 200}, {0, 0, 5, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        CodeCase{"NoCodeAfterPremature330", {200, 140, 330, 200, 200}, {0, 0, 5, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        CodeCase{"NoCodeAfterPremature240", {200, 140, 240, 200, 200}, {0, 0, 5, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        // Two short intervals together 1.2 of R_R: code 7; the second, followed by a normal one, is
        // 80 samples short and 0.6 of its successor: code 5.
        CodeCase{"Interpolated", {200, 200, 120, 120, 200, 200}, {0, 0, 0, 7, 5, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        CodeCase{"ShortOnly", {200, 200, 170, 200, 200}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
        // Two very short intervals (together 0.65 of R_R): both cycles are artefacts.
        CodeCase{"ArtefactPair", {200, 60, 70, 200, 200}, {0, 0, 0, 0, 0, 0}, {0, 3, 3, 0, 0, 0}}),
    [](const auto& tc) { return tc.param.name; });

TEST(IntervalRangeTest, LongestAndShortestIntervalsAndTheirMarks) {
  RowOfIntervals({200, 200, 160, 200, 260, 200});
  Arrays().micss = 0;
  Arrays().macss = 1000;
  CheckRRIrregularity(1);
  EXPECT_EQ(Arrays().micss, 260);
  EXPECT_EQ(Arrays().macss, 160);
  EXPECT_EQ(Arrays().Arit[1][4], 1);  // the short interval: R_R - 160 > 25
  EXPECT_EQ(Arrays().Arit[1][6], 8);
}

TEST(IntervalRangeTest, BigeminyRangeIsThatOfTheCoupledPairs) {
  // Normal, ectopic, normal, ectopic ...: fewer than half the intervals lie between normal cycles.
  RowOfIntervals({150, 250, 150, 250, 150, 250}, {0, 4, 0, 4, 0, 4, 0});
  Arrays().micss = 0;
  Arrays().macss = 1000;
  CheckRRIrregularity(1);
  // Longest interval after a normal cycle 150, shortest before one 250: both become the pair mean.
  EXPECT_EQ(Arrays().micss, 200);
  EXPECT_EQ(Arrays().macss, 200);
}

// ---- Missed beats ----

// Row 1: cycles 1 .. 4 with R at 300, 500, 900 and 1100; the pause before cycle 3 (QRS end of cycle 2
// at 515, onset of cycle 3 at 890) holds a low beat (60 units, typical swing 100) at 700 in the leads
// listed; the other leads are flat there.
struct MissedCase {
  const char* name;
  int lpr;
  std::vector<int> beatColumns;
  bool inserted;
  bool split = true;  // a second lead confirms the onset, so the pause is split
};
class MissedBeatTest : public ::testing::TestWithParam<MissedCase> {
 protected:
  static void MakePause(int lpr, const std::vector<int>& beatColumns, int cycles) {
    test::ResetCycleState(lpr);
    AnalysisArrays& a = Arrays();
    a.Cikl[1] = static_cast<std::uint8_t>(cycles);
    a.R_R = 200;
    for (int k = 1; k <= cycles; ++k) {
      const int r = k <= 2 ? 100 + 200 * k : 900 + 200 * (k - 3);
      a.X6[1][k] = static_cast<std::int16_t>(r - 10);
      a.QrsEnd[1][k] = static_cast<std::int16_t>(r + 15);
      a.RR[1][k] = static_cast<std::int16_t>(k == 2 ? 400 : 200);
      for (int c = 1; c <= lpr; ++c) {
        const int n = LeadOfColumn(1, c, lpr);
        a.R[n][k] = static_cast<std::int16_t>(r);
        a.ST[n][k] = static_cast<std::int16_t>(r + 15);
      }
    }
    for (int c = 1; c <= lpr; ++c) {
      const int n = LeadOfColumn(1, c, lpr);
      a.DW[n] = 100;
      a.QS[n] = 20;
    }
    for (int c : beatColumns)
      test::Draw(Glob().AnalysisECG[LeadOfColumn(1, c, lpr)], {{690, 0}, {700, 60}, {710, 0}});
    a.Arit[1][3] = 6;
  }
};

TEST_P(MissedBeatTest, InsertsABeatFoundInEnoughLeads) {
  const MissedCase& c = GetParam();
  MakePause(c.lpr, c.beatColumns, 4);
  AnalysisArrays& a = Arrays();
  InsertMissedBeats(1);
  if (!c.inserted) {
    EXPECT_EQ(a.Cikl[1], 4);
    EXPECT_EQ(a.Arit[1][3], 6);
    EXPECT_EQ(a.RR[1][2], 400);
    return;
  }
  EXPECT_EQ(a.Cikl[1], 5);
  EXPECT_EQ(a.Eks[1][3], 4);
  if (c.split) {
    EXPECT_EQ(a.X6[1][3], 690);
    EXPECT_EQ(a.RR[1][2], 690 - 490);  // the pause split at the new onset
    EXPECT_EQ(a.RR[1][3], 400 - 200);
  } else {  // a beat left without an agreed onset keeps class 4 and the pause stays whole
    EXPECT_EQ(a.X6[1][3], 0);
    EXPECT_EQ(a.RR[1][2], 400);
  }
  EXPECT_EQ(a.X6[1][4], 890);        // the moved-up cycle
  EXPECT_EQ(a.Arit[1][4], 0);
  for (int col = 1; col <= c.lpr; ++col) {
    const int n = LeadOfColumn(1, col, c.lpr);
    const bool hasBeat = std::find(c.beatColumns.begin(), c.beatColumns.end(), col) != c.beatColumns.end();
    EXPECT_EQ(a.R[n][3], hasBeat ? 700 : 0) << "lead " << n;
    EXPECT_EQ(a.R[n][4], 900) << "lead " << n;
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, MissedBeatTest,
                         ::testing::Values(MissedCase{"TwoOfSixLeads", 6, {1, 2}, true},
                                           MissedCase{"OneOfSixLeads", 6, {2}, true, false},
                                           MissedCase{"OneOfTwelveLeads", 12, {2}, false},
                                           MissedCase{"TwoOfTwelveLeads", 12, {1, 7}, true},
                                           MissedCase{"NoneFound", 6, {}, false}),
                         [](const auto& tc) { return tc.param.name; });

TEST_F(MissedBeatTest, InsertedSlotDoesNotKeepTheMovedUpCycleValues) {
  MakePause(6, {1, 2}, 4);
  AnalysisArrays& a = Arrays();
  a.Qn[3][3] = 880, a.QS1[3][3] = 40, a.isk[3][3] = 5, a.diz[3][3] = 25, a.uiz[3][3] = 0.05;
  InsertMissedBeats(1);
  ASSERT_EQ(a.Cikl[1], 5);
  EXPECT_EQ(a.Qn[3][3], 0);
  EXPECT_EQ(a.QS1[3][3], 0);
  EXPECT_EQ(a.isk[3][3], 0);
  EXPECT_EQ(a.diz[3][3], 0);
  EXPECT_EQ(a.uiz[3][3], kMissingReal);
  EXPECT_EQ(a.Qn[3][4], 880);  // the old cycle moved up with its values
  EXPECT_EQ(a.isk[3][4], 5);
  EXPECT_DOUBLE_EQ(a.uiz[3][4], 0.05);
}

TEST_F(MissedBeatTest, FortyCyclesKeepFortyAndLoseTheLast) {
  MakePause(6, {1, 2}, 40);
  AnalysisArrays& a = Arrays();
  const int lastButOneX6 = a.X6[1][39];
  InsertMissedBeats(1);
  EXPECT_EQ(a.Cikl[1], 40);
  EXPECT_EQ(a.Eks[1][3], 4);
  EXPECT_EQ(a.X6[1][40], lastButOneX6);
}

TEST(FindMissedBeatTest, EmptyWindowFindsNothing) {
  test::ResetCycleState(6);
  test::Draw(Glob().LeadBuf2, {{690, 0}, {700, 60}, {710, 0}});
  Glob().RSearchEnd = 650;
  CycleState().MbTypAmp = 100;
  int pos = 650;
  FindMissedBeat(1, 3, pos);
  EXPECT_EQ(pos, 650);
  EXPECT_EQ(CycleState().MbAmp[1], 0);
}

TEST(FindMissedBeatTest, StepArtefactIsSkipped) {
  test::ResetCycleState(6);
  Arrays().QS[1] = 20;
  test::Draw(Glob().LeadBuf2, {{600, 0}, {700, 800}, {701, 0}});  // a fall of 800 within 5 samples
  Glob().RSearchEnd = 750;
  CycleState().MbTypAmp = 100;
  int pos = 550;
  FindMissedBeat(1, 3, pos);
  EXPECT_EQ(CycleState().MbAmp[1], 0);
}

}  // namespace
}  // namespace veltrum

// The stage-4 ectopy classification: the segment deviation, the QRS comparison and the lead count,
// transient blocks, aberrancy and the supraventricular and ventricular runs, on rows whose codes and
// intervals are set directly.
#include <gtest/gtest.h>

#include <vector>

#include "interpretation/analysis/ectopic_beats.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/row_leads.h"
#include "tests/interpretation/analysis/ectopy_fixture.h"

namespace veltrum {
namespace {

using test::LoadEctopyRow;
using test::RowCodes;

// ---- Segment deviation

void Bump(int lead, int from, int to, int height) {
  for (int i = from; i <= to; ++i) Glob().AnalysisECG[lead][i] = static_cast<std::int16_t>(height);
}

TEST(SegmentDeviation, RiseDipAndTheirSwing) {
  struct Case {
    int rise, dip, expected;
  } cases[] = {
      {0, 0, 1},        // flat: 0 becomes 1
      {40, 0, 40},      // only a rise
      {0, -40, -40},    // only a dip
      {40, -30, 70},    // both, each more than 0.3 of the other: the swing
      {40, -10, 40},    // a small dip beside a rise: the rise
      {10, -50, -50},   // a small rise beside a dip: the dip with its sign
  };
  for (const Case& k : cases) {
    LoadEctopyRow({0, 0, 0});
    // Cycle 2 starts at 300: ST-T from 325 up to the next QRS onset (500) or QRS end + QT (420).
    Bump(kLeadII, 340, 360, k.rise);
    Bump(kLeadII, 380, 400, k.dip);
    SegmentDeviation(1, kLeadII, 2);
    EXPECT_EQ(Ectopy().SegDev, k.expected) << k.rise << " " << k.dip;
  }
}

TEST(SegmentDeviation, NoQrsEndOrUnusableLeadGivesZero) {
  LoadEctopyRow({0, 0, 0});
  Bump(kLeadII, 340, 360, 40);
  Arrays().ST[kLeadII][2] = 0;
  SegmentDeviation(1, kLeadII, 2);
  EXPECT_EQ(Ectopy().SegDev, 0);
  LoadEctopyRow({0, 0, 0});
  Arrays().isk[kLeadII][2] = 4;
  SegmentDeviation(1, kLeadII, 2);
  EXPECT_EQ(Ectopy().SegDev, 0);
}

TEST(SegmentDeviation, LastCycleEndsInsideTheRecord) {
  // Cycle 13 starts at 2500 - 60; its repolarisation would run to 2460 + 100 = 2560, over the averaged
  // complexes stored behind the record.
  std::vector<int> codes(13, 0), rr(13, 195);
  LoadEctopyRow(codes, rr);
  const int c = 13, on = Arrays().Qn[kLeadII][c];
  ASSERT_EQ(on, 100 + 12 * 195);
  Bump(kLeadII, on + 30, on + 40, 30);
  SegmentDeviation(1, kLeadII, c);
  const int inside = Ectopy().SegDev;
  Bump(kLeadII, 2501, 2700, 900);  // an averaged complex behind the record
  SegmentDeviation(1, kLeadII, c);
  EXPECT_EQ(Ectopy().SegDev, inside);
  EXPECT_EQ(inside, 30);
}

// ---- QRS comparison

TEST(CompareQrsWithTemplate, GradeOfTheRAgainstTheAverage) {
  struct Case {
    double f, g;
    int grade;
  } cases[] = {
      {10, 13.5, 0},  // 1.35 f but only 3.5 mm more
      {10, 15, 1},  {10, 19, 2}, {10, 21, 2}, {10, 23, 3},
      {3, 6.5, 2},                // more than twice, however small
      {10, 6, 0},                 // below f / 1.4 by exactly 4 mm
      {10, 5, -1}, {10, 1.5, -2}, {20, 5, -3},
      {0, 0, 0},
  };
  for (const Case& k : cases) {
    LoadEctopyRow({0, 0, 0});
    Glob().CurMeas.TC[kLeadI][pmR] = k.f;
    Arrays().C3[kLeadI][2][pmR] = k.g;
    std::int16_t grade = 0, differ = 0, same = 0;
    CompareQrsWithTemplate(1, 2, 0, grade, differ, same);
    EXPECT_EQ(Ectopy().GradeR[kLeadI], k.grade) << k.f << " " << k.g;
    EXPECT_EQ(grade, std::abs(k.grade));
    EXPECT_EQ(differ, std::abs(k.grade) > 1 ? 1 : 0);
    EXPECT_EQ(same, 11 + (std::abs(k.grade) < 2 ? 1 : 0));
  }
}

TEST(CompareQrsWithTemplate, SegmentGradesAndLeadsWithoutQrsEnd) {
  LoadEctopyRow({0, 0, 0});
  // The averaged T is +3 mm (deviation 30); lead II's cycle shows a dip of 40: opposite signs.
  Bump(kLeadII, 340, 360, -40);
  Arrays().ST[kLeadIII][2] = 0;  // no QRS end: left out of the grading and the counts
  Arrays().C3[kLeadIII][2][pmR] = 30;
  std::int16_t grade = 0, differ = 0, same = 0;
  CompareQrsWithTemplate(1, 2, 0, grade, differ, same);
  EXPECT_EQ(Ectopy().GradeST[kLeadII], -1);
  EXPECT_EQ(Ectopy().GradeST[kLeadI], 0);
  EXPECT_EQ(grade, 1);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(same, 11);
}

TEST(CountDifferingLeads, WideBeatInEveryLeadDiffers) {
  LoadEctopyRow({0, 4, 0});
  AnalysisArrays& a = Arrays();
  a.Qs00 = 20;
  for (int l = 1; l <= 12; ++l) {
    a.DW[l] = 100;
    a.HR0[l] = 80;
    a.HS0[l] = 20;
    a.QS[l] = 20;
    a.QrsAmp[l][2] = a.QrsAmp[l][1] = 100;
    a.RAmp[l][2] = a.RAmp[l][1] = 80;
    a.QS1[l][2] = a.QS1[l][1] = 20;
  }
  EXPECT_EQ(CountDifferingLeads(1, 1), 1);
  for (int l = 1; l <= 6; ++l) {  // only the limb leads: no chest lead differs
    a.QrsAmp[l][2] = 250;
    a.RAmp[l][2] = 200;
    a.QS1[l][2] = 40;
  }
  EXPECT_EQ(CountDifferingLeads(1, 2), 1);
  for (int l = 7; l <= 12; ++l) {
    a.QrsAmp[l][2] = 250;
    a.RAmp[l][2] = 200;
    a.QS1[l][2] = 40;
  }
  EXPECT_EQ(CountDifferingLeads(1, 2), 0);
}

// ---- Transient blocks

void RightBlockPattern(int c) {
  for (int l : {kLeadV1, kLeadV2}) {
    Arrays().P3[l][c][tpRSShape] = 6;
    Arrays().C3[l][c][pmTMinus] = 4;
  }
}

void LeftBlockPattern(int c) {
  for (int l : {kLeadI, kLeadV6}) {
    Arrays().P3[l][c][tpRSShape] = 6;
    Arrays().C3[l][c][pmTMinus] = 4;
  }
}

TEST(ReclassifyTransientBlocks, InStepWideCyclesWithABlockPattern) {
  // Cycle 2 in step with a right-block pattern, cycle 4 premature with one, cycle 6 in step with a
  // left-block pattern, cycle 7 a plain ventricular extrasystole after a short interval.
  LoadEctopyRow({0, 4, 0, 4, 0, 4, 4, 0}, {0, 200, 200, 120, 280, 200, 200, 250});
  RightBlockPattern(2);
  RightBlockPattern(4);
  LeftBlockPattern(6);
  ReclassifyTransientBlocks();
  // One 7 and one 8: neither is the more frequent, no 9: both go back to 4.
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 4, 0, 4, 0, 4, 4, 0}));
  EXPECT_EQ(Arrays().Ekstr, 2);

  LoadEctopyRow({0, 4, 0, 4, 0, 4, 0}, {0, 200, 200, 200, 200, 200});
  RightBlockPattern(2);
  RightBlockPattern(4);
  LeftBlockPattern(6);
  ReclassifyTransientBlocks();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 7, 0, 7, 0, 7, 0}));
  EXPECT_EQ(Arrays().Ekstr, 0);
}

TEST(ReclassifyTransientBlocks, WpwCyclesJoinedByLatePreExcitedOnes) {
  LoadEctopyRow({0, 4, 0, 4, 0}, {0, 200, 200, 260, 200});
  for (int l = 1; l <= 4; ++l) Arrays().P3[l][2][tpWPW] = 2;  // 4 leads > 12 / 4
  for (int l = 1; l <= 2; ++l) Arrays().P3[l][4][tpWPW] = 2;  // late, two leads
  PWaves().RefPQ = 0.12;
  ReclassifyTransientBlocks();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 9, 0, 9, 0}));
  EXPECT_EQ(Arrays().Ekstr, 0);
}

// ---- Aberrancy

// Cycle c's preceding T 3 mm higher than the average in every lead, and c close behind it.
void DeformPrecedingT(int c) {
  for (int l = 1; l <= 12; ++l) Arrays().C3[l][c - 1][pmTPlus] = 6;
  Arrays().Xt[1][c - 1] = static_cast<std::int16_t>(Arrays().X6[1][c] - 20);
}

void NoPWaves() {
  for (int l = 1; l <= 12; ++l)
    for (int c = 1; c <= Arrays().Cikl[1]; ++c) Arrays().C3[l][c][pmP] = 0;
}

TEST(DetectAberrancy, DeformedTBeforeAWideCycleButNotAfterAnArtefact) {
  for (int before : {0, 3}) {
    LoadEctopyRow({0, 0, before, 4, 0}, {0, 200, 200, 150, 250});
    NoPWaves();
    DeformPrecedingT(4);
    DetectAberrancy(false);
    EXPECT_EQ(Arrays().Eks[1][4], before == 0 ? 5 : 4) << "before " << before;
    EXPECT_EQ(Ectopy().AbEctopy, before == 0 ? 2 : 0);
    EXPECT_EQ(Glob().CurMeas.Tp0[ftAbEarly], before == 0 ? 3 : 1);
  }
}

TEST(DetectAberrancy, PAtANormalPQ) {
  LoadEctopyRow({0, 0, 0, 4, 0}, {0, 200, 200, 150, 250});
  DetectAberrancy(false);  // every P lead shows P 1 mm at 0.16 s: weight 7 > 1.2
  EXPECT_EQ(Arrays().Eks[1][4], 5);
  LoadEctopyRow({0, 0, 0, 4, 0}, {0, 200, 200, 150, 250});
  for (int l = 1; l <= 12; ++l) Arrays().C3[l][4][pmPQ] = 0.3;
  DetectAberrancy(false);
  EXPECT_EQ(Arrays().Eks[1][4], 4);
}

TEST(DetectAberrancy, RevokedWhenAlikeTheFirstVentricularCycle) {
  for (bool flag : {false, true}) {
    LoadEctopyRow({0, 4, 0, 0, 4, 0}, {0, 180, 220, 200, 150, 250});
    NoPWaves();
    DeformPrecedingT(5);
    DetectAberrancy(flag);
    EXPECT_EQ(Arrays().Eks[1][5], flag ? 5 : 4) << flag;
    EXPECT_EQ(Ectopy().AbReverted, !flag);
  }
}

// ---- Runs

TEST(FindSupraventricularEpisode, RunsBrokenByArtefactOrNormalCycle) {
  struct Case {
    std::vector<int> codes, after;
    int candidate;
  } cases[] = {
      {{0, 1, 1, 3, 1, 0}, {0, 2, 2, 3, 2, 0}, 3},   // the artefact neither ends nor extends the run
      {{0, 1, 1, 0, 1, 1, 0}, {0, 1, 1, 0, 1, 1, 0}, 0},  // two runs of 2
      {{0, 1, 5, 1, 0}, {0, 2, 2, 2, 0}, 5},
  };
  for (const Case& k : cases) {
    LoadEctopyRow(k.codes, {0, 150, 150, 150, 150, 150});
    FindSupraventricularEpisode();
    EXPECT_EQ(RowCodes(), k.after);
    for (int e = 3; e <= 5; ++e) EXPECT_EQ(Stage4().EpisodeCand[e], e == k.candidate ? 1 : 0) << e;
  }
}

TEST(FindSupraventricularEpisode, RateAndIrregularRuns) {
  LoadEctopyRow({0, 1, 1, 1, 1, 0}, {0, 150, 150, 150, 100});
  FindSupraventricularEpisode();
  EXPECT_EQ(Glob().CurMeas.TC[0][pmEpisodeHR], 113);  // 15000 / 133, the mean of 150, 150, 100
  EXPECT_EQ(Stage4().EpisodeCand[3], 1);

  // Intervals far from the run's mean with atrial waves: fibrillation.
  LoadEctopyRow({0, 1, 1, 1, 1, 0}, {0, 60, 300, 60, 60});
  Arrays().P3[kLeadV1][3][pwave::kCodeAtrialWaves] = 2;
  FindSupraventricularEpisode();
  EXPECT_EQ(Stage4().EpisodeCand[4], 1);

  LoadEctopyRow({0, 1, 1, 1, 0}, {0, 0, 0, 0});  // zero intervals give no rate
  FindSupraventricularEpisode();
  EXPECT_EQ(Glob().CurMeas.TC[0][pmEpisodeHR], 0);
  EXPECT_EQ(Stage4().EpisodeCand[3], 1);
}

TEST(FindSupraventricularEpisode, WideCycleInsideTheRunJoinsItWhenAlike) {
  for (int amp : {1, 0}) {
    LoadEctopyRow({0, 1, 4, 1, 1, 0}, {0, 150, 150, 150, 150});
    Stage4().AmpDiffLeads[1][3] = static_cast<std::int16_t>(amp);
    FindSupraventricularEpisode();
    EXPECT_EQ(Arrays().Eks[1][3], amp == 1 ? 2 : 4);
  }
}

TEST(FindVentricularEpisode, RunsOfThreeAndTwo) {
  LoadEctopyRow({0, 4, 4, 4, 0}, {0, 120, 100, 150});
  FindVentricularEpisode();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 6, 6, 6, 0}));
  EXPECT_EQ(Stage4().EpisodeCand[6], 1);
  EXPECT_EQ(Glob().CurMeas.TC[0][pmEpisodeHR], 100);  // the second-shortest interval, 150

  LoadEctopyRow({0, 4, 4, 0, 0}, {0, 120, 150, 200});
  FindVentricularEpisode();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 4, 4, 0, 0}));
  EXPECT_EQ(Stage4().EpisodeCand[6], 0);
}

TEST(FindVentricularEpisode, ZeroIntervalsAndAberrantRuns) {
  LoadEctopyRow({0, 4, 4, 4, 0}, {0, 0, 0, 0});
  FindVentricularEpisode();
  EXPECT_EQ(Glob().CurMeas.TC[0][pmEpisodeHR], 0);
  EXPECT_EQ(Stage4().EpisodeCand[6], 1);

  LoadEctopyRow({0, 4, 5, 5, 0}, {0, 200, 0, 150});
  FindVentricularEpisode();
  EXPECT_EQ(Glob().CurMeas.TC[0][pmEpisodeHR], 100);  // smallest 0, second 150
  EXPECT_EQ(Stage4().EpisodeCand[5], 1);              // 3 / 3 is not above two aberrant cycles
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 6, 6, 6, 0}));
}

TEST(FindVentricularEpisode, RightBlockRunAfterAnEscape) {
  LoadEctopyRow({0, 4, 4, 4, 4, 0}, {0, 360, 200, 200, 200, 200});
  for (int c = 2; c <= 5; ++c) RightBlockPattern(c);
  for (int c = 1; c <= 6; ++c) PWaves().CyclePQWeight[1][c] = 2;
  FindVentricularEpisode();
  EXPECT_EQ(Glob().CurMeas.Tp0[ftEscapeEpisode], 2);
  EXPECT_EQ(Stage4().EpisodeCand[7], 1);
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 7, 7, 7, 7, 0}));
  EXPECT_EQ(Ectopy().RefCyc1, 2);
  EXPECT_EQ(Ectopy().RefCyc2, 3);
}

}  // namespace
}  // namespace veltrum

// The P-wave analysis on hand-set stage-3 tables: usable cycles and the refusal, cycle PQ and P
// duration, narrow P waves next to T, the P template, the first reference PQ, the per-lead P values.
#include <gtest/gtest.h>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_waves.h"
#include "measurement/common/analysis_arrays.h"
#include "tests/interpretation/analysis/p_wave_fixture.h"

namespace veltrum {
namespace {

using test::kFirstOnset;
using test::kRR;
using test::LeadsOfRow;
using test::ResetPWaveFixture;
using test::SetCyclePoints;
using test::SetLeadP;

AnalysisArrays& A() { return Arrays(); }
const PWaveState& P() { return PWaves(); }
const TMeasRec& Meas() { return Glob().CurMeas; }

// Only the first `n` P leads of the row (in channel order) are recognised, in every cycle.
void RecogniseFirstPLeads(int r, int n) {
  int seen = 0;
  for (int l : LeadsOfRow(r)) {
    if (!test::IsPLeadNumber(l)) continue;
    if (++seen <= n) continue;
    for (int k = 1; k <= A().Cikl[r]; ++k) A().RecogFail[l][k] = 1;
  }
}

// ---- Usable cycles ----

struct ThresholdCase {
  int lpr, row, recognised;
  bool refused;
};

class UsableCycleThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(UsableCycleThresholdTest, CycleNeedsEnoughRecognisedPLeads) {
  const ThresholdCase& c = GetParam();
  ResetPWaveFixture(c.lpr, 10);
  RecogniseFirstPLeads(c.row, c.recognised);
  AnalysePWaves();
  EXPECT_EQ(Glob().AnalysisFailed, c.refused);
  if (!c.refused) {
    EXPECT_EQ(P().PCycleCount[c.row], 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsableCycleThresholdTest,
    ::testing::Values(ThresholdCase{12, 1, 5, true}, ThresholdCase{12, 1, 6, false},  // 6 of I..aVF, V1, V6
                      ThresholdCase{6, 1, 2, true}, ThresholdCase{6, 1, 3, false},    // 3 of I, II, III, V1
                      ThresholdCase{6, 2, 1, true}, ThresholdCase{6, 2, 2, false}));  // 2 of aVR, aVL, aVF, V6

TEST(UsableCycles, MarkingAsksTwoLeadsOnlyNotAUsableCycle) {
  // Six channels: cycles 9 and 10 of row 1 have only two recognised P leads (3 would make them
  // usable), but their P sum reaches the mean and they are marked.
  ResetPWaveFixture(6, 10);
  for (int k = 9; k <= 10; ++k) {
    A().RecogFail[3][k] = A().RecogFail[7][k] = 1;
    SetLeadP(1, k, 2.0, 0);
    SetLeadP(2, k, 2.0, 0);
  }
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  EXPECT_EQ(P().PCycleUsed[1][9], 1);
  EXPECT_EQ(P().PCycleUsed[1][10], 1);
  EXPECT_EQ(P().PCycleCount[1], 10);
}

TEST(UsableCycles, FirstQrsOnsetBelow60IsDropped) {
  for (int onset : {59, 60}) {
    ResetPWaveFixture(12, 10);
    SetCyclePoints(1, 1, onset);
    AnalysePWaves();
    SCOPED_TRACE(onset);
    ASSERT_FALSE(Glob().AnalysisFailed);
    EXPECT_EQ(A().RowPt6[1][1], onset == 59 ? 0 : 60);
    EXPECT_EQ(P().PCycleUsed[1][1], onset == 59 ? 0 : 1);
    EXPECT_EQ(P().CyclePQ[1][1], onset == 59 ? 0.0 : 0.16);
    EXPECT_EQ(P().PCycleCount[1], onset == 59 ? 9 : 10);
  }
}

TEST(UsableCycles, ShortRRCodesAreLeftOutOnlyWhileFiveOthersRemain) {
  // Every candidate carries code 5 or 7: the second count without the RR test finds them all.
  ResetPWaveFixture(12, 10);
  for (int k = 1; k <= 10; ++k) A().Arit[1][k] = k % 2 ? 5 : 7;
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  EXPECT_EQ(P().PCycleCount[1], 10);

  // One such cycle among enough others takes no part; among four others it does.
  for (int cycles : {10, 5}) {
    ResetPWaveFixture(12, cycles);
    A().Arit[1][3] = 7;
    AnalysePWaves();
    SCOPED_TRACE(cycles);
    EXPECT_EQ(P().PCycleUsed[1][3], cycles == 10 ? 0 : 1);
    EXPECT_EQ(P().PCycleCount[1], cycles == 10 ? 9 : 5);
  }
}

TEST(UsableCycles, OneUsableCycleInARowRefusesWithItsOwnLineAndStops) {
  for (int badRow : {1, 2}) {
    ResetPWaveFixture(6, 10);
    for (int l : LeadsOfRow(badRow))
      for (int k = 1; k <= 10; ++k)
        if (k != 4) A().RecogFail[l][k] = 1;
    FillAll(PWaves().PCycleUsed, std::int16_t{1});  // left by an earlier ECG
    Glob().CurMeas.TC[5][pmPPlus] = 7.5;
    test::ConclusionFile zakl;
    AnalysePWaves();
    SCOPED_TRACE(badRow);
    EXPECT_TRUE(Glob().AnalysisFailed);
    EXPECT_EQ(zakl.Text(), Ansi("Мало нормальных комплексов, трудно разобраться ") + "\r\n");
    // Returned at once: no cycle measured, no lead written, a later row untouched.
    EXPECT_EQ(P().CyclePQ[1][4], 0.0);
    EXPECT_EQ(Meas().TC[5][pmPPlus], 7.5);
    if (badRow == 1) {
      EXPECT_EQ(P().PCycleUsed[2][4], 1);
    }
  }
}

// The P sums of the cycles (eight P leads of one row, all with the same P+).
void SetRowPSums(const std::vector<double>& sums) {
  for (std::size_t i = 0; i < sums.size(); ++i)
    for (int l : LeadsOfRow(1))
      if (test::IsPLeadNumber(l)) SetLeadP(l, static_cast<int>(i) + 1, sums[i] / 8, 0);
}

TEST(UsableCycles, OutlierLeavesTheMeanOnlyFromNineCycles) {
  // Sums 4 and one of 160: with 8 cycles the mean includes it and only it passes 0.25 of the mean
  // (refusal); with 9 it is set aside and every cycle passes 0.7 of the mean.
  for (int cycles : {8, 9}) {
    ResetPWaveFixture(12, cycles);
    std::vector<double> sums(static_cast<std::size_t>(cycles), 4.0);
    sums[2] = 160;
    SetRowPSums(sums);
    AnalysePWaves();
    SCOPED_TRACE(cycles);
    EXPECT_EQ(Glob().AnalysisFailed, cycles == 8);
    if (cycles == 9) {
      EXPECT_EQ(P().PCycleCount[1], 9);
    }
  }
  // A second cycle above 0.8 of the largest keeps the largest in the mean.
  for (double second : {120.0, 130.0}) {
    ResetPWaveFixture(12, 9);
    std::vector<double> sums(9, 5.0);
    sums[2] = 160;
    sums[6] = second;
    SetRowPSums(sums);
    AnalysePWaves();
    SCOPED_TRACE(second);
    ASSERT_FALSE(Glob().AnalysisFailed);
    EXPECT_EQ(P().PCycleCount[1], second == 120 ? 9 : 2);
  }
}

// ---- Cycle PQ, P duration and the narrow P waves ----

TEST(CycleValues, RegularRhythmGivesItsPQDurationAndLeadValues) {
  ResetPWaveFixture(12, 10);
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  EXPECT_EQ(P().PCycleCount[1], 10);
  EXPECT_DOUBLE_EQ(P().CyclePQ[1][7], 0.16);
  EXPECT_DOUBLE_EQ(P().CyclePDur[1][7], 0.1);
  EXPECT_DOUBLE_EQ(P().PQMax2, 0.16);
  EXPECT_DOUBLE_EQ(P().PDurMin2, 0.1);
  EXPECT_DOUBLE_EQ(P().RefPQ, 0.16);
  EXPECT_DOUBLE_EQ(P().RefPQWeight, 1.0);  // all 10 cycles agree, over 10 marked
  for (int l = 1; l <= 12; ++l) {
    SCOPED_TRACE(l);
    EXPECT_EQ(P().LeadPSimilar[l], 9);
    EXPECT_DOUBLE_EQ(Meas().TC[l][pmPPlus], 1.0);
    EXPECT_DOUBLE_EQ(Meas().TC[l][pmP], 1.0);
    EXPECT_DOUBLE_EQ(Meas().TC[l][pmPDur], 0.1);
    EXPECT_EQ(Meas().TP[l][1], 2);
    EXPECT_EQ(Meas().TP[l][10], 2);  // 60 degrees: not sharp
    EXPECT_EQ(P().PairFlag[l], 1.0);
  }
}

struct NarrowCase {
  int wideDur;              // samples; the narrow P waves last 20
  int tpNarrow, tpWide;     // T-P intervals before them
  double narrowPDur;
  double refPQWeight;       // the narrow condition decides which cycles qualify for the reference PQ
};

class NarrowPTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowPTest, NarrowPWavesAreSetApartWhereTheWideOnesSitOnT) {
  const NarrowCase& c = GetParam();
  ResetPWaveFixture(12, 10);
  AnalysisArrays& a = A();
  for (int k = 1; k <= 10; ++k) {
    const bool narrow = k % 2 == 1;
    const int pq = narrow ? 30 : 40, dur = narrow ? 20 : c.wideDur;
    SetCyclePoints(1, k, kFirstOnset + kRR * (k - 1), pq, dur);
    for (int l : LeadsOfRow(1)) SetLeadP(l, k, 1.0, 0, dur, pq);
  }
  for (int k = 1; k <= 9; ++k) a.RowPt18[1][k] = static_cast<std::int16_t>(a.RowPt1[1][k + 1] - (k % 2 ? c.tpWide : c.tpNarrow));
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  EXPECT_DOUBLE_EQ(P().NarrowPDur, c.narrowPDur);
  EXPECT_DOUBLE_EQ(P().RefPQ, 0.12);
  EXPECT_DOUBLE_EQ(P().RefPQWeight, c.refPQWeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowPTest,
    ::testing::Values(NarrowCase{30, 40, 10, 0.08, 0.5},   // spread 10 samples, wide P waves on T
                      NarrowCase{28, 40, 10, 0.08, 0.5},   // 8 samples (0.032 s)
                      NarrowCase{27, 40, 10, 0.0, 1.0},    // 7 samples (0.028 s): 0.03 s is not passed
                      NarrowCase{30, 40, 20, 0.08, 0.5},   // wide T-P 20, 20 samples shorter
                      NarrowCase{30, 30, 20, 0.0, 1.0},    // only 10 shorter
                      NarrowCase{30, 50, 10, 0.0, 1.0}));  // narrow T-P not below 50

// ---- P template ----

TEST(PTemplate, LeadJoinsWhenItsPQLiesWithin008OfTheCycles) {
  ResetPWaveFixture(12, 10);
  for (int k = 1; k <= 10; ++k) {
    A().C3[8][k][pmPQ] = 0.24;         // 20 samples from the cycles' 0.16 s
    A().C3[9][k][pmPQ] = 59 / 250.0;   // 19 samples
    A().RecogFail[10][k] = 1;
  }
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  EXPECT_EQ(P().PairFlag[1], 1.0);
  EXPECT_EQ(P().PairPPlus[1], 1.0);
  EXPECT_EQ(P().PairFlag[8], 0.0);
  EXPECT_EQ(P().PairFlag[9], 1.0);
  EXPECT_EQ(P().PairFlag[10], 0.0);
}

// ---- First reference PQ ----

TEST(FirstReferencePQ, NeedsThreeCyclesWithin005) {
  for (bool three : {false, true}) {
    ResetPWaveFixture(12, 6);
    for (int k = 1; k <= 6; ++k) {
      const int pq = three && k <= 3 ? 15 : 15 * k;  // 0.06 s apart, or cycles 1..3 alike
      SetCyclePoints(1, k, kFirstOnset + kRR * (k - 1), pq);
    }
    AnalysePWaves();
    SCOPED_TRACE(three);
    ASSERT_FALSE(Glob().AnalysisFailed);
    EXPECT_DOUBLE_EQ(P().RefPQ, three ? 0.06 : 0.0);
    EXPECT_DOUBLE_EQ(P().RefPQWeight, three ? 0.5 : 0.0);
  }
}

// ---- P values of the leads ----

struct FormCase {
  double cyclePlus, cycleMinus;   // every cycle of lead II, without a P duration (no reference)
  double tc1, tc2;                // what the averaged complex left
  double wantTc1, wantTc2;
  int form;
};

class PFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(PFormTest, LeadWithoutReferenceKeepsTheLargerValuesAndGetsItsForm) {
  const FormCase& c = GetParam();
  ResetPWaveFixture(12, 10);
  for (int k = 1; k <= 10; ++k) SetLeadP(kLeadII, k, c.cyclePlus, c.cycleMinus, 0);
  Glob().CurMeas.TC[kLeadII][pmPPlus] = c.tc1;
  Glob().CurMeas.TC[kLeadII][pmPMinus] = c.tc2;
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  const auto& tc = Meas().TC[kLeadII];
  EXPECT_EQ(P().LeadPSimilar[kLeadII], 0);
  EXPECT_DOUBLE_EQ(tc[pmPPlus], c.wantTc1);
  EXPECT_DOUBLE_EQ(tc[pmPMinus], c.wantTc2);
  EXPECT_DOUBLE_EQ(tc[pmP], std::max(c.wantTc1, c.wantTc2));
  EXPECT_EQ(Meas().TP[kLeadII][1], c.form);
  EXPECT_EQ(Meas().TP[kLeadII][7], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PFormTest,
                         ::testing::Values(FormCase{0, 0, 0.5, 0.12, 0.5, 0.12, 2},    // P+ over 4 times P-
                                           FormCase{0, 0, 0.3, 0.12, 0.3, 0.12, 4},    // both above 0.1
                                           FormCase{0, 0, 0.12, 0.5, 0.12, 0.5, 3},
                                           FormCase{0, 0, 0.5, 0.5, 0.5, 0.5, 4},
                                           FormCase{0, 0, 0.1, 0.1, 0.1, 0.1, 0},
                                           FormCase{0.6, 0.15, 0.2, 0.1, 0.6, 0.1, 2},  // P- mean below 0.151
                                           FormCase{0.6, 0.16, 0.2, 0.1, 0.6, 0.16, 4}));

struct ReferenceCase {
  int humps;          // cycles with a double-humped P
  int tremor;
  double avgSharp;    // P sharpness of the averaged complex
  int doubleHump, sharpCode;
  double sharp;
};

class ReferencePTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferencePTest, LeadValuesAreTheMeansOverCyclesLikeTheReference) {
  const ReferenceCase& c = GetParam();
  ResetPWaveFixture(12, 10);
  AnalysisArrays& a = A();
  for (int k = 1; k <= 10; ++k) {
    SetLeadP(kLeadI, k, k % 2 ? 1.0 : 1.2, 0.1, k == 1 ? 23 : 25);
    a.C3[kLeadI][k][pmPSharp] = k % 2 ? 60 : 61;
    a.P3[kLeadI][k][7] = k <= c.humps ? 5 : 0;
  }
  a.Trem[kLeadI] = static_cast<std::int16_t>(c.tremor);
  a.C3[kLeadI][0][pmPSharp] = c.avgSharp;
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  const auto& tc = Meas().TC[kLeadI];
  EXPECT_EQ(P().LeadPSimilar[kLeadI], 9);
  EXPECT_NEAR(tc[pmPPlus], 1.1, 1e-12);
  EXPECT_EQ(tc[pmPMinus], 0.0);  // 0.1 is below 0.2
  // The reference lasts 0.1 s; the mean 0.0992 s is shorter, so the two are averaged.
  EXPECT_NEAR(tc[pmPDur], 0.0996, 1e-12);
  EXPECT_NEAR(P().LeadPDurMean[kLeadI], 0.0996, 1e-12);
  EXPECT_EQ(tc[pmPSharp], c.sharp);
  EXPECT_EQ(Meas().TP[kLeadI][7], c.doubleHump);
  EXPECT_EQ(Meas().TP[kLeadI][10], c.sharpCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferencePTest,
                         ::testing::Values(ReferenceCase{5, 0, 0, 5, 2, 60},    // 60.5 rounds to 60
                                           ReferenceCase{4, 0, 0, 0, 2, 60},    // 4 of 10 is not above 0.4
                                           ReferenceCase{5, 3, 0, 0, 2, 60},    // tremor above 2
                                           ReferenceCase{5, 0, 80, 5, 1, 80}));  // the complex's own is larger

TEST(ReferenceP, LeadWithoutReferenceAfterAnEcgThatGaveItOne) {
  ResetPWaveFixture(12, 10);
  AnalysePWaves();
  ASSERT_DOUBLE_EQ(P().LeadPDurMean[kLeadIII], 0.1);
  for (int k = 1; k <= 10; ++k) A().C3[kLeadIII][k][pmPDur] = 0;
  AnalysePWaves();
  EXPECT_EQ(P().LeadPSimilar[kLeadIII], 0);
  EXPECT_EQ(P().LeadPDurMean[kLeadIII], 0.0);
  EXPECT_DOUBLE_EQ(P().LeadPDurMean[kLeadII], 0.1);
}

}  // namespace
}  // namespace veltrum

// The reference PQ, the chosen cycles with the rebuilt complexes, the P duration of the ECG and the
// P-P intervals, on hand-set stage-3 tables (after the P-wave analysis, or with its state set).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_waves.h"
#include "interpretation/analysis/pq_reference.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "tests/interpretation/analysis/p_wave_fixture.h"

namespace veltrum {
namespace {

using test::kFirstOnset;
using test::LeadsOfRow;
using test::ResetPWaveFixture;
using test::SetCyclePoints;
using test::SetLeadP;
using test::SetLeadPQ;

AnalysisArrays& A() { return Arrays(); }
PWaveState& P() { return PWaves(); }

void AnalyseAndMeasurePQ() {
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  MeasurePQPerCycle();
}

// ---- MeasurePQPerCycle ----

struct WeightCase {
  const char* what;
  double plus;     // P+ of lead I, the only clear P (lead II too with `second`)
  int atrial;      // atrial-wave code of lead I's cycles
  int tremor;
  bool second;
  double weight;   // of cycle 5; 0: the cycle keeps the PQ of its row points
};

class CycleWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(CycleWeightTest, WeightOfTheLeadPQ) {
  const WeightCase& c = GetParam();
  ResetPWaveFixture(12, 10);
  for (int k = 1; k <= 10; ++k) {
    for (int l : LeadsOfRow(1)) SetLeadP(l, k, 0, 0, test::kPDur, 41);
    SetLeadP(kLeadI, k, c.plus, 0, test::kPDur, 41);
    if (c.second) SetLeadP(kLeadII, k, c.plus, 0, test::kPDur, 41);
    A().P3[kLeadI][k][9] = static_cast<std::uint8_t>(c.atrial);
  }
  A().Trem[kLeadI] = static_cast<std::int16_t>(c.tremor);
  AnalyseAndMeasurePQ();
  EXPECT_NEAR(P().CyclePQWeight[1][5], c.weight, 1e-9) << c.what;
  EXPECT_DOUBLE_EQ(P().CyclePQ[1][5], c.weight > 0 ? 41 / 250.0 : 0.16) << c.what;
}

// Lead I alone: its own P (1 mm) scaled by (9 similar of 10 + 1) x 1.4 x 1.4 for a P like its
// reference, by (1.1 - 10 x 0.004) x (1 + 1) for a PQ 0.004 s from the first reference PQ of support
// 1, then 1.1 x itself added as its own support: 1.9 x 1.96 x 2.12 x 2.1 = 16.579248 per mm.
INSTANTIATE_TEST_SUITE_P(
    Cases, CycleWeightTest,
    ::testing::Values(WeightCase{"one lead", 1.0, 0, 0, false, 16.579248},
                      WeightCase{"fine atrial waves", 1.0, 2, 0, false, 0.7 * 16.579248},
                      WeightCase{"marked atrial waves", 1.0, 3, 0, false, 0.3 * 16.579248},
                      WeightCase{"atrial waves above the P", 0.5, 3, 0, false, 0},
                      WeightCase{"P below the tremor", 1.0, 0, 9, false, 0},
                      // II supports I as I supports itself: 7.89488 x (1 + 1.1 + 1.1).
                      WeightCase{"two leads", 1.0, 0, 0, true, 7.89488 * 3.2}));

TEST(ReferencePQ, FallbackSupportIsDividedByTheMarkedCyclesLessOne) {
  // Two rows of 6 cycles, one clear P lead in each (I and aVR, P+ v), no lead with a reference P, row
  // PQs 0.06 s apart (no first reference PQ), lead PQs all 0.16 s: every cycle weighs v. The weighted
  // support 12 v / 12 stays below 3; the fallback gives 11 v over 12 - 1 cycles, and a support below
  // 0.4 drops the PQ.
  for (double v : {0.3, 0.5}) {
    ResetPWaveFixture(6, 6);
    for (int r = 1; r <= 2; ++r)
      for (int k = 1; k <= 6; ++k) {
        SetCyclePoints(r, k, kFirstOnset + test::kRR * (k - 1), 15 * k);
        for (int l : LeadsOfRow(r)) SetLeadP(l, k, l == kLeadI || l == kLeadAVR ? v : 0, 0, 0);
      }
    AnalyseAndMeasurePQ();
    SCOPED_TRACE(v);
    EXPECT_NEAR(P().RefPQWeight, v, 1e-12);
    EXPECT_DOUBLE_EQ(P().RefPQ, v < 0.4 ? 0.0 : 0.16);
  }
}

TEST(ReferencePQ, PQTakingOverHalfTheRRAndLeavingUnder025SecondsIsDropped) {
  for (int rr : {150, 152, 160}) {
    ResetPWaveFixture(12, 10);
    for (int k = 1; k <= 10; ++k) {
      SetCyclePoints(1, k, kFirstOnset + 150 * (k - 1), 90);
      SetLeadPQ(1, k, 90);
    }
    A().R_R = static_cast<std::int16_t>(rr);
    AnalyseAndMeasurePQ();
    SCOPED_TRACE(rr);
    EXPECT_DOUBLE_EQ(P().RefPQ, rr == 160 ? 0.36 : 0.0);  // 0.64 - 0.36 leaves 0.28 s
  }
}

TEST(ReferencePQ, RangeNeedsASpreadAbove004) {
  // Row PQs spread 0.08 s; the lead PQs that replace them spread exactly 10 samples (0.04 s) or 11.
  for (bool wider : {false, true}) {
    ResetPWaveFixture(12, 10);
    const int rowPQ[10] = {30, 30, 32, 34, 36, 38, 40, 40, 50, 50};
    const int leadPQ[10] = {29, 30, 32, 34, 36, 38, 40, wider ? 42 : 41, wider ? 41 : 40, 40};
    for (int k = 1; k <= 10; ++k) {
      SetCyclePoints(1, k, kFirstOnset + test::kRR * (k - 1), rowPQ[k - 1]);
      for (int l : LeadsOfRow(1)) SetLeadP(l, k, 2.0, 0, test::kPDur, leadPQ[k - 1]);
    }
    AnalysePWaves();
    Glob().CurMeas.TC[0][pmPQMin] = 0.111;  // values the range must keep when it is not written
    Glob().CurMeas.TC[0][pmPQMax] = 0.222;
    MeasurePQPerCycle();
    SCOPED_TRACE(wider);
    ASSERT_GT(P().RefPQWeight, 10);
    EXPECT_DOUBLE_EQ(P().PQMin2, 0.12);
    EXPECT_DOUBLE_EQ(P().PQMax2, wider ? 41 / 250.0 : 0.16);
    EXPECT_DOUBLE_EQ(Glob().CurMeas.TC[0][pmPQMin], wider ? 0.12 : 0.111);
    EXPECT_DOUBLE_EQ(Glob().CurMeas.TC[0][pmPQMax], wider ? 41 / 250.0 : 0.222);
  }
}

// ---- AverageSelectedP ----

// Marked cycles with their PQ (samples) for a reference PQ of 0.16 s; 0 = not marked.
void SetMarkedCycles(int r, const std::vector<int>& pq, int count) {
  PWaveState& p = P();
  A().Cikl[r] = static_cast<std::uint8_t>(pq.size());
  p.RefPQ = 0.16;
  p.PCycleCount[r] = static_cast<std::int16_t>(count);
  for (std::size_t i = 0; i < pq.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    p.PCycleUsed[r][k] = pq[i] > 0 ? 1 : 0;
    p.CyclePQ[r][k] = pq[i] / 250.0;
  }
}

using Set = std::array<int, 4>;

struct SetsCase {
  const char* what;
  std::vector<int> pq;
  int count;
  std::vector<Set> distinct;  // in the order first scored
  std::size_t scored;
};

class CandidateSetsTest : public ::testing::TestWithParam<SetsCase> {};

TEST_P(CandidateSetsTest, SetsOfTheSearch) {
  const SetsCase& c = GetParam();
  ResetPWaveFixture(12, static_cast<int>(c.pq.size()));
  SetMarkedCycles(1, c.pq, c.count);
  const std::vector<Set> sets = CandidatePSets(1);
  std::vector<Set> distinct;
  for (const Set& s : sets)
    if (std::find(distinct.begin(), distinct.end(), s) == distinct.end()) distinct.push_back(s);
  EXPECT_EQ(distinct, c.distinct) << c.what;
  EXPECT_EQ(sets.size(), c.scored) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateSetsTest,
    ::testing::Values(
        SetsCase{"four fitting cycles", {40, 40, 40, 40}, 4, {{1, 2, 3, 4}}, 1},
        SetsCase{"the first cycle does not fit", {60, 40, 40, 40}, 4, {}, 0},
        SetsCase{"five cycles, 1 to 4 fit",
                 {40, 40, 40, 40, 60},
                 5,
                 {{1, 2, 3, 4}, {1, 2, 3, 0}, {1, 2, 4, 0}, {1, 3, 4, 0}, {2, 3, 4, 0}},
                 8},
        SetsCase{"three marked cycles", {40, 40, 40, 40}, 3, {}, 0},
        SetsCase{"PQs 5 samples off fit", {35, 45, 40, 40}, 4, {{1, 2, 3, 4}}, 1},
        SetsCase{"6 samples off does not", {34, 45, 40, 40}, 4, {}, 0}));

TEST(ChosenCycles, SetWithTheMostAgreeingPWavesIsChosen) {
  // Five fitting cycles; cycle 3's P waves (0.4 mm) differ from the others' (1 mm) in every lead.
  ResetPWaveFixture(12, 5);
  SetMarkedCycles(1, {40, 40, 40, 40, 40}, 5);
  for (int l : LeadsOfRow(1)) SetLeadP(l, 3, 0.4, 0);
  AverageSelectedP();
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(P().ChosenPCycles[1][s], (std::array<int, 4>{1, 2, 4, 5}[s - 1])) << s;
}

TEST(ChosenCycles, ThreeCyclesWinWhenTheFourthOnlyDisturbs) {
  // Cycles 1 to 4 fit, 5 does not; cycle 4's P waves are 0.4 mm. The set 1, 2, 3 with its fourth slot
  // empty is first scored after 1, 2, 3, 4 (at l = 5) and wins: 43.2 against 45.5 - 12.6.
  ResetPWaveFixture(12, 5);
  SetMarkedCycles(1, {40, 40, 40, 40, 60}, 5);
  for (int l : LeadsOfRow(1)) SetLeadP(l, 4, 0.4, 0);
  AverageSelectedP();
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(P().ChosenPCycles[1][s], (std::array<int, 4>{1, 2, 3, 0}[s - 1])) << s;
}

struct WindowCase {
  int samples;            // of the record
  int start2, start3, start4;  // window starts of cycles 2 to 4 (cycle 1 starts at 100)
  int cycles;             // averaged
  int value;              // of the rebuilt complex; -1: not rebuilt
};

class RebuildTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RebuildTest, ChosenCyclesWhoseWindowLiesInsideTheRecord) {
  const WindowCase& c = GetParam();
  ResetPWaveFixture(12, 4, c.samples);
  ASSERT_EQ(Stage4().RecordSamplesPerRow, c.samples);
  SetMarkedCycles(1, {40, 40, 40, 40}, 4);
  AnalysisArrays& a = A();
  a.RefLead[1] = kLeadII;
  a.RefLeadPoint[1] = 6;
  a.RefWaveOffset = 3;
  a.AvgOnsetPos = 50;
  const int starts[4] = {100, c.start2, c.start3, c.start4};
  const int values[4] = {10, 11, 20, 30};
  for (int k = 1; k <= 4; ++k) {
    a.RefPts[kLeadII][k][6] = static_cast<std::int16_t>(starts[k - 1] + 53);
    for (int l : LeadsOfRow(1)) {
      SetLeadP(l, k, k <= 2 ? 0.25 : 1.0, 0);
      if (starts[k - 1] > 0)
        for (int w = 1; w <= 200 && starts[k - 1] + w <= 2700; ++w)
          Glob().AnalysisECG[l][starts[k - 1] + w] = static_cast<std::int16_t>(values[k - 1]);
    }
  }
  P().LeadPPlusMean.Fill(3.3);
  FillAll(a.AvgCplx, std::int16_t{7});
  AverageSelectedP();
  for (int s = 1; s <= 4; ++s) ASSERT_EQ(P().ChosenPCycles[1][s], s);
  for (int l : LeadsOfRow(1)) {
    SCOPED_TRACE(l);
    EXPECT_EQ(P().LeadPCycles[l], c.cycles);
    if (c.value < 0) {
      EXPECT_EQ(a.AvgCplx[l][1], 0);
      EXPECT_EQ(a.RecogFail[l][0], 1);
      EXPECT_EQ(P().LeadPPlusMean[l], 3.3);
    } else {
      EXPECT_EQ(a.AvgCplx[l][1], c.value);
      EXPECT_EQ(a.AvgCplx[l][200], c.value);
      EXPECT_EQ(a.RecogFail[l][0], 0);
      // Mean P+ of the averaged cycles; 0.25 from cycles 1 and 2 alone is still above 0.2.
      EXPECT_DOUBLE_EQ(P().LeadPPlusMean[l], c.cycles == 2 ? 0.25 : (0.5 + (c.cycles - 2)) / c.cycles);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildTest,
                         ::testing::Values(WindowCase{2500, 500, 900, 2300, 4, 18},   // 71 / 4
                                           WindowCase{2500, 500, 900, 2301, 3, 14},   // 41 / 3
                                           WindowCase{1300, 500, 900, 1100, 4, 18},   // a 5.2-s record
                                           WindowCase{1300, 500, 900, 1101, 3, 14},
                                           WindowCase{2500, 500, 0, 2301, 2, 10},     // 10.5: halves to even
                                           WindowCase{2500, 2400, 0, 2301, 1, -1}));

TEST(ChosenCycles, RowWithoutAChoiceLosesItsComplexes) {
  ResetPWaveFixture(6, 10);
  for (int r = 1; r <= 2; ++r) SetMarkedCycles(r, std::vector<int>(10, 40), r == 1 ? 3 : 10);
  FillAll(A().AvgCplx, std::int16_t{7});
  AverageSelectedP();
  for (int l : LeadsOfRow(1)) {
    EXPECT_EQ(P().LeadPCycles[l], 0) << l;
    EXPECT_EQ(A().AvgCplx[l][100], 0) << l;
    EXPECT_EQ(A().RecogFail[l][0], 1) << l;
  }
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(P().ChosenPCycles[1][s], 0);
  EXPECT_NE(P().ChosenPCycles[2][1], 0);
}

// ---- FindBestPLead ----

// Reference P values of P leads of row 1 (10 marked cycles) as the P-wave analysis leaves them.
struct PLeadValues {
  int lead;
  double amp, dur;
  int similar;
};

void SetPLeads(std::initializer_list<PLeadValues> leads) {
  PWaveState& p = P();
  TMeasRec& m = Glob().CurMeas;
  p.PCycleCount[1] = 10;
  for (const PLeadValues& l : leads) {
    p.LeadPSimilar[l.lead] = static_cast<std::int16_t>(l.similar);
    p.LeadPPlusMean[l.lead] = l.amp;
    m.TC[l.lead][pmPPlus] = m.TC[l.lead][pmP] = l.amp;
    m.TC[l.lead][pmPDur] = l.dur;
  }
}

struct PDurCase {
  const char* what;
  double p2, dur2;   // P and P duration of lead II; lead I has 1.0 mm and 0.1 s
  int trem2;
  double pWaveDur;
};

class PWaveDurTest : public ::testing::TestWithParam<PDurCase> {};

TEST_P(PWaveDurTest, ClearestPLeadGivesThePDuration) {
  const PDurCase& c = GetParam();
  ResetPWaveFixture(12, 10);
  SetPLeads({{kLeadI, 1.0, 0.1, 9}, {kLeadII, c.p2, c.dur2, 5}});
  A().Trem[kLeadII] = static_cast<std::int16_t>(c.trem2);
  FindBestPLead();
  EXPECT_NEAR(P().PWaveDur, c.pWaveDur, 1e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PWaveDurTest,
    ::testing::Values(PDurCase{"II much larger", 1.5, 0.09, 0, 0.09},
                      PDurCase{"II longer and not much smaller", 1.2, 0.11, 0, 0.11},
                      PDurCase{"II shorter and not much larger", 1.2, 0.09, 0, 0.1},
                      PDurCase{"II with more tremor", 1.5, 0.09, 1, 0.1},
                      PDurCase{"II below 0.8 mm", 0.7, 0.09, 0, 0.1}));

TEST(PWaveDur, WithoutAClearLeadTheSteadyLeadsAreWeighed) {
  ResetPWaveFixture(12, 10);
  SetPLeads({{kLeadI, 0.5, 0.1, 9}, {kLeadII, 0.6, 0.12, 5}, {kLeadIII, 0.6, 0.17, 5}, {kLeadAVR, 0.6, 0.1, 1}});
  FindBestPLead();
  // III lasts 0.17 s and aVR has one similar cycle: (9 x 0.5 x 0.1 + 5 x 0.6 x 0.12) / (4.5 + 3).
  EXPECT_NEAR(P().PWaveDur, 0.108, 1e-12);
}

struct PPCase {
  std::vector<int> pOnsets;  // RowPt1 of the cycles
  int abnormal;              // cycle with Eks 4; 0 none
  int ppMean, ppMin;
};

class PPIntervalTest : public ::testing::TestWithParam<PPCase> {};

TEST_P(PPIntervalTest, TypicalAndSmallestConfirmedInterval) {
  const PPCase& c = GetParam();
  const int n = static_cast<int>(c.pOnsets.size());
  ResetPWaveFixture(12, n);
  for (int k = 1; k <= n; ++k) A().RowPt1[1][k] = static_cast<std::int16_t>(c.pOnsets[static_cast<std::size_t>(k - 1)]);
  if (c.abnormal > 0) A().Eks[1][c.abnormal] = 4;
  FindBestPLead();
  EXPECT_EQ(P().CyclePPos[1][1], c.pOnsets[0] + 10);
  EXPECT_EQ(P().CyclePPInterval[1][1], c.pOnsets[1] - c.pOnsets[0]);
  EXPECT_EQ(P().CyclePPInterval[1][n], 0);
  EXPECT_EQ(P().PPMean, c.ppMean);
  EXPECT_EQ(P().PPMin, c.ppMin);
}

INSTANTIATE_TEST_SUITE_P(Cases, PPIntervalTest,
                         ::testing::Values(PPCase{{100, 280, 520}, 0, 180, 180},  // equal sums: the first
                                           PPCase{{100, 250, 410, 650, 890}, 0, 160, 155},
                                           // the 160 of an extrasystole confirms nothing
                                           PPCase{{100, 250, 410, 650, 890}, 2, 160, 160},
                                           PPCase{{100, 250, 411, 651, 891}, 0, 161, 156}));  // 155.5 -> 156

TEST(PPositions, WellSupportedPQPlacesTheP) {
  ResetPWaveFixture(12, 3);
  PWaveState& p = P();
  p.CyclePQWeight[1][1] = 7;
  p.CyclePQ[1][1] = 0.162;  // 40.5 samples: 40
  p.CyclePQWeight[1][2] = 6;
  A().RowPt1[1][3] = 0;
  FindBestPLead();
  EXPECT_EQ(p.CyclePPos[1][1], kFirstOnset - 40 + 10);
  EXPECT_EQ(p.CyclePPos[1][2], A().RowPt1[1][2] + 10);  // weight 6 is not above 6
  EXPECT_EQ(p.CyclePPos[1][3], 0);
  EXPECT_EQ(p.CyclePPInterval[1][2], 0);
}

}  // namespace
}  // namespace veltrum

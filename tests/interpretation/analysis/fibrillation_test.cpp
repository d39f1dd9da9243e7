// The rhythm classifier on rows set directly: the rhythm choice from the candidates, the Wenckebach
// counter, the age gate of the fibrillation scoring, the P duration and PQ of the ECG and the AV ratio.
#include "interpretation/analysis/fibrillation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "stage4_fixture.h"

namespace veltrum {
namespace {

TMeasRec& M() { return Glob().CurMeas; }
auto& Cand() { return Stage4().RhythmCand; }

// One row of normal cycles with the given intervals (RR[1][k], k = 1 .. size), rates from the
// intervals' mean, the normal RR as given.
void SetRow(const std::vector<int>& rr, int normalRR) {
  test::ResetStage4(12);
  test::SetNormalCycles(1, static_cast<int>(rr.size()) + 1);
  AnalysisArrays& a = Arrays();
  int lo = 10000, hi = 0;
  for (std::size_t k = 0; k < rr.size(); ++k) {
    a.RR[1][static_cast<int>(k) + 1] = static_cast<std::int16_t>(rr[k]);
    lo = std::min(lo, rr[k]);
    hi = std::max(hi, rr[k]);
  }
  a.RR_[1] = a.R_R = a.RRNormal = static_cast<std::int16_t>(normalRR);
  a.Css = static_cast<std::int16_t>(RoundHalfEven(15000.0 / normalRR));
  a.micss = static_cast<std::int16_t>(RoundHalfEven(15000.0 / hi));
  a.macss = static_cast<std::int16_t>(RoundHalfEven(15000.0 / lo));
}

void SetRegularRow(int count, int rr) { SetRow(std::vector<int>(static_cast<std::size_t>(count - 1), rr), rr); }

// ---- The rhythm code from the candidates ----

struct ChoiceCase {
  std::vector<int> raised;
  int rhythm;
};

class RhythmChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(RhythmChoice, HighestCandidateWinsAndBlockedExtrasystolesOnlyOverTheLowCodes) {
  SetRegularRow(10, 250);
  for (int k : GetParam().raised) Cand()[k] = 1;
  AnalyseFibrillation();
  EXPECT_EQ(M().Tp0[ftRhythm], GetParam().rhythm);
  EXPECT_EQ(M().Tp0[ftArrhythmia], 1);  // no RR code, regular
}

INSTANTIATE_TEST_SUITE_P(Candidates, RhythmChoice,
                         testing::Values(ChoiceCase{{9, 15}, 9}, ChoiceCase{{2, 15}, 15}, ChoiceCase{{}, 0},
                                         ChoiceCase{{3, 5}, 5}, ChoiceCase{{6, 15}, 6}));

TEST(RhythmChoice, NoConductedPLeavesNoPDurationOrPQ) {
  for (int code : {6, 9, 12, 13, 5}) {
    SetRegularRow(10, 250);
    PWaves().RefPQ = 0.16;
    PWaves().PWaveDur = 0.1;
    Cand()[code] = 1;
    AnalyseFibrillation();
    const bool none = code != 5;
    EXPECT_EQ(M().TC[0][pmPQ], none ? 0.0 : 0.16) << code;
    EXPECT_EQ(M().TC[0][pmPDur], none ? 0.0 : 0.1) << code;
  }
}

// ---- Wenckebach sinoatrial block ----

// Three shortening intervals then a long one, ending at cycle c (RR[c-1] ends at cycle c).
void Pattern(std::vector<int>& rr, int c) {
  rr[static_cast<std::size_t>(c - 4)] = 300;  // RR[c-3]
  rr[static_cast<std::size_t>(c - 3)] = 270;
  rr[static_cast<std::size_t>(c - 2)] = 240;
  rr[static_cast<std::size_t>(c - 1)] = 400;  // RR[c], after the cycle
}

struct WenckebachCase {
  const char* what;
  std::vector<int> patterns;  ///< cycles coded 5 at the end of a pattern
  bool migrationNear;         ///< a P-migration mark beside the second pattern
  int counter;
  int extrasystoleCode;       ///< code of the supraventricular cycle inside the third pattern afterwards
};

class Wenckebach : public testing::TestWithParam<WenckebachCase> {};

TEST_P(Wenckebach, TwoPatternsRaiseTheBlockAndClearTheirExtrasystoles) {
  const WenckebachCase& w = GetParam();
  std::vector<int> rr(18, 300);
  for (int c : {5, 10, 15}) Pattern(rr, c);
  SetRow(rr, 300);
  AnalysisArrays& a = Arrays();
  for (int c : w.patterns) a.Arit[1][c] = 5;
  a.Eks[1][15] = 1;  // a supraventricular extrasystole that the third pattern explains
  a.Arit[1][15] = 1;
  if (w.migrationNear) Migration().MigMark[1][11] = 1;
  AnalyseFibrillation();
  EXPECT_EQ(Cand()[11], w.counter) << w.what;
  EXPECT_EQ(a.Eks[1][15], w.extrasystoleCode) << w.what;
  EXPECT_GE(M().Tp0[ftArrhythmia], 2) << w.what;
  if (w.counter > 1) {
    EXPECT_EQ(M().Tp0[ftRhythm], 11) << w.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, Wenckebach,
                         testing::Values(WenckebachCase{"one pattern", {5}, false, 0, 1},
                                         WenckebachCase{"two patterns", {5, 10}, false, 2, 0},
                                         WenckebachCase{"second pattern under migration", {5, 10}, true, 0, 1}));

// ---- The age gate of the fibrillation scoring ----

// Irregular intervals without any P wave, the reference PQ supported (so the weak-P rule stays out).
void SetIrregularWithoutP(int age) {
  SetRow({200, 300, 180, 320, 190, 310, 210, 290, 200, 300}, 250);
  Glob().AnAge = static_cast<std::int16_t>(age);
  PWaves().RefPQWeight = 1;
  PWaves().RefPQ = 0.16;
}

TEST(FibrillationScoring, OnlyPatientsOlderThan15AreScored) {
  SetIrregularWithoutP(16);
  AnalyseFibrillation();
  EXPECT_TRUE(Fibrillation().RRIrreg);
  EXPECT_EQ(Arrays().Ar_w, 1);
  EXPECT_EQ(M().Tp0[ftArrhythmia], 3);
  EXPECT_EQ(Cand()[9], 1);
  EXPECT_EQ(M().Tp0[ftRhythm], 9);
  EXPECT_EQ(M().TC[0][pmPQ], 0);

  SetIrregularWithoutP(15);
  AnalyseFibrillation();
  EXPECT_TRUE(Fibrillation().RRIrreg);
  EXPECT_EQ(Cand()[9], 0);
  EXPECT_EQ(M().Tp0[ftRhythm], 0);
  EXPECT_NEAR(M().TC[0][pmPQ], 0.16, 1e-12);
}

TEST(FibrillationScoring, ClearPWavesInEveryLeadKeepSinusRhythm) {
  SetIrregularWithoutP(40);
  AnalysisArrays& a = Arrays();
  for (int n = 1; n <= 12; ++n) {
    M().TC[n][pmPPlus] = M().TC[n][pmP] = 1.0;
    M().TP[n][tpPShape] = 2;
    PWaves().LeadPPlusMean[n] = 1.0;
    a.C3[n][0][pmPQ] = 0.16;
    for (int c = 1; c <= a.Cikl[1]; ++c) {
      a.C3[n][c][pmPPlus] = a.C3[n][c][pmP] = 1.0;
      a.C3[n][c][pmPQ] = 0.16;
      a.C3[n][c][pmPDur] = 0.1;
      a.P3[n][c][1] = 2;
      a.RefPts[n][c][1] = static_cast<std::int16_t>(250 * c - 40);
    }
  }
  AnalyseFibrillation();
  EXPECT_EQ(Cand()[9], 0);
  EXPECT_EQ(M().Tp0[ftRhythm], 0);
}

// ---- P duration and PQ of the ECG ----

struct PQCase {
  double refPQ, pDur, pq, expectedPDur;
};

class PDurationAndPQ : public testing::TestWithParam<PQCase> {};

TEST_P(PDurationAndPQ, ShortPQGainsTwoMillisecondsAndPStaysWithinIt) {
  const PQCase& c = GetParam();
  SetRegularRow(10, 250);
  PWaves().RefPQ = c.refPQ;
  PWaves().PWaveDur = c.pDur;
  AnalyseFibrillation();
  EXPECT_NEAR(M().TC[0][pmPQ], c.pq, 1e-12);
  EXPECT_NEAR(M().TC[0][pmPDur], c.expectedPDur, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Values, PDurationAndPQ,
                         testing::Values(PQCase{0.10, 0.08, 0.102, 0.08}, PQCase{0.11, 0.08, 0.112, 0.08},
                                         PQCase{0.1604, 0.09, 0.160, 0.09}, PQCase{0.14, 0.15, 0.14, 0.14},
                                         PQCase{0.0, 0.09, 0.0, 0.09}));

// ---- AV ratio ----

struct RatioCase {
  int atrialRate, rr, ratioCode;
};

class AVRatio : public testing::TestWithParam<RatioCase> {};

TEST_P(AVRatio, FlutterConductionRatio) {
  const RatioCase& c = GetParam();
  SetRegularRow(20, c.rr);
  Arrays().AtrialRate = static_cast<std::int16_t>(c.atrialRate);
  Cand()[12] = 1;
  AnalyseFibrillation();
  EXPECT_EQ(M().Tp0[ftRhythm], 12);
  EXPECT_EQ(M().TC[0][pmAtrialRate], c.atrialRate);
  EXPECT_EQ(M().Tp0[ftAVRatio], c.ratioCode);
}

// 300/150 = 2; 215/100 is exactly 2.15, outside (1.85, 2.15); 300/60 = 5; 300/100 = 3.
INSTANTIATE_TEST_SUITE_P(Ratios, AVRatio,
                         testing::Values(RatioCase{300, 100, 2}, RatioCase{215, 150, 1}, RatioCase{300, 250, 1},
                                         RatioCase{300, 150, 3}));

}  // namespace
}  // namespace veltrum

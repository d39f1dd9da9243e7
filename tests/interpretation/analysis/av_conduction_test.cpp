// Blocked P, AV conduction and the heart-rate class: the hidden-P search on drawn bumps and on a
// synthetic 2:1 block, the blocked-P vote, the examination of one cycle (artefact, fibrillation veto,
// Wenckebach runs, non-conducted P, sinoatrial pauses, counting), the AV-block candidates and the
// heart-rate table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "interpretation/analysis/av_conduction.h"
#include "interpretation/analysis/av_conduction_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_steps.h"
#include "platform/rounding.h"
#include "stage4_fixture.h"

namespace veltrum {
namespace {

constexpr int kCycles = 8;
constexpr int kRR = 250;

TMeasRec& M() { return Glob().CurMeas; }
auto& Cand() { return Stage4().RhythmCand; }

// Cycles 1..8 of row 1, 250 samples apart, normal RR 250.
void SetRegularRow() {
  test::SetNormalCycles(1, kCycles);
  AnalysisArrays& a = Arrays();
  a.RR_[1] = kRR;
  for (int c = 0; c <= kCycles; ++c) a.RR[1][c] = c == 0 ? 0 : kRR;
}

// ---- FindBlockedP on drawn bumps.

// A triangle of height `amp` over the base line 0 with its apex at `apex`, `half` samples each side.
void DrawBump(int lead, int apex, int amp, int half) {
  auto& x = Glob().AnalysisECG[lead];
  for (int d = -half; d <= half; ++d)
    x[apex + d] = static_cast<std::int16_t>(RoundHalfEven(amp * (1.0 - std::abs(d) / static_cast<double>(half))));
}

class FindBlockedPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetStage4(12);
    SetRegularRow();
    Arrays().Xt[1][4] = 300;     // T end of the previous cycle
    Arrays().RowPt1[1][5] = 800; // P onset of the cycle: the window ends at 660
  }
  static int Pos() { return Arrays().PPosBlocked[kLeadII][5]; }
  static int Amp() { return Arrays().PAmpBlocked[kLeadII][5]; }
};

struct BumpCase {
  int amp, tremor, half, apex;
  int pos, h;  // expected; 0 = not found
};

class BumpTest : public FindBlockedPTest, public ::testing::WithParamInterface<BumpCase> {};

TEST_P(BumpTest, FoundAtTheApexWhenAboveTheTremor) {
  const BumpCase& c = GetParam();
  Arrays().Trem[kLeadII] = static_cast<std::int16_t>(c.tremor);
  DrawBump(kLeadII, c.apex, c.amp, c.half);
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), c.pos);
  EXPECT_EQ(Amp(), c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Bumps, BumpTest,
    ::testing::Values(BumpCase{13, 3, 8, 450, 450, 10},    // 10 above the tremor
                      BumpCase{12, 3, 8, 450, 450, 9},
                      BumpCase{11, 3, 8, 450, 0, 0},       // 8 above: not more than 8
                      BumpCase{-13, 3, 8, 450, 450, 10},   // a negative bump: its height counts the same
                      BumpCase{12, 22, 8, 450, 0, 0},      // 10 below the tremor is no P wave
                      BumpCase{19, 0, 19, 400, 400, 19},   // wide: seen at distance 10 only
                      BumpCase{19, 0, 19, 330, 0, 0},      // ... which needs 50 samples after the T end
                      BumpCase{13, 3, 8, 660, 660, 10},    // seen just before the window's end
                      BumpCase{13, 3, 8, 665, 0, 0},       // beyond it
                      BumpCase{13, 3, 8, 300, 0, 0},       // inside the T
                      BumpCase{40, 0, 8, 450, 0, 0}));     // 35 and more above its feet: a QRS, not a P

TEST_F(FindBlockedPTest, WindowShorterThanOneSampleFindsNothing) {
  DrawBump(kLeadII, 310, 13, 4);
  Arrays().RowPt1[1][5] = 445;  // the window 305 .. 305
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), 0);
}

TEST_F(FindBlockedPTest, QrsOnsetBoundsTheWindowWithoutAPOnset) {
  DrawBump(kLeadII, 450, 13, 8);
  Arrays().RowPt1[1][5] = 0;
  Arrays().RowPt6[1][5] = 580;  // ends at 440
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), 0);
  Arrays().RowPt6[1][5] = 620;
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), 450);
  Arrays().PPosBlocked[kLeadII][5] = 0;
  Arrays().RowPt6[1][5] = 0;
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), 0);
}

// With no T end before the cycle the search would start at sample 5 and read before the lead; it is
// not made (the sanitizer build traps any read outside 1..2700).
TEST_F(FindBlockedPTest, PreviousTEndZeroReadsNothingOutsideTheLead) {
  Arrays().Xt[1][4] = 0;
  DrawBump(kLeadII, 9, 13, 8);
  DrawBump(kLeadII, 450, 13, 8);
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), 0);
  Arrays().Xt[1][4] = 1;  // a T end at the first sample: the feet are not looked for before the lead
  FindBlockedP(1, 5, kLeadII);
  EXPECT_EQ(Pos(), 450);
}

// ---- A synthetic 2:1 block.

synth::SynthOptions SlowSinus() {
  synth::SynthOptions o;
  o.HeartRate = 30;  // the blocked P lies more than 50 samples after the T end
  return o;
}

TEST(BlockedPSyntheticTest, TwoToOneBlockGivesTheBlockedPOfEveryPause) {
  synth::SynthOptions o = SlowSinus();
  o.Block21 = true;
  const test::RowFromTruth t = test::LoadSynthetic(o);
  VoteBlockedP();
  const int cycles = Arrays().Cikl[1];
  ASSERT_GE(cycles, 5);
  for (int c = 2; c <= cycles; ++c) {
    const int truth = t.blockedApex[static_cast<std::size_t>(c - 1)];
    ASSERT_GT(truth, 0) << "cycle " << c;
    EXPECT_NEAR(Stage4().RowBlockedP[1][c], truth, 2) << "cycle " << c;
    EXPECT_NEAR(Arrays().PPosBlocked[kLeadII][c], truth, 2) << "cycle " << c;
    EXPECT_EQ(Arrays().PPosBlocked[kLeadI][c], 0) << "lead I's P is only 8 units";
  }
  EXPECT_EQ(Stage4().RowBlockedP[1][1], 0);
  // Every pause holds a non-conducted P: the counting examination finds one per cycle from cycle 2 on,
  // and a ventricular rate of 30 raises Mobitz II.
  FindAVBlockCandidates();
  EXPECT_EQ(Cand()[8], 1);
  EXPECT_EQ(Cand()[6], 0);
  EXPECT_EQ(AvConduction().BlockedBeats, cycles - 1);
}

TEST(BlockedPSyntheticTest, SinusRhythmHasNoBlockedP) {
  test::LoadSynthetic(SlowSinus());
  VoteBlockedP();
  for (int c = 1; c <= Arrays().Cikl[1]; ++c) EXPECT_EQ(Stage4().RowBlockedP[1][c], 0) << "cycle " << c;
  FindAVBlockCandidates();
  for (int k = 0; k <= 15; ++k) EXPECT_EQ(Cand()[k], 0) << k;
  EXPECT_EQ(AvConduction().BlockedBeats, 0);
}

// ---- The blocked-P vote on set positions.

struct VoteCase {
  int otherPos, inTPos, weakLeads;  // blocked P of V2, P inside the previous T of V3, strong-P leads without
  int agreed;
};

class VoteTest : public ::testing::TestWithParam<VoteCase> {};

TEST_P(VoteTest, AgreedPosition) {
  const VoteCase& c = GetParam();
  test::ResetStage4(12);
  SetRegularRow();
  AnalysisArrays& a = Arrays();
  a.PPosBlocked[kLeadII][5] = 500;
  a.PPosBlocked[kLeadV2][5] = static_cast<std::int16_t>(c.otherPos);
  a.PApexInT[kLeadV3][4] = static_cast<std::int16_t>(c.inTPos);
  const int strongP[] = {kLeadI, kLeadIII, kLeadAVL};  // P leads without a blocked P
  for (int k = 0; k < c.weakLeads; ++k) a.C3[strongP[k]][5][pmP] = 1.5;
  VoteBlockedP();
  EXPECT_EQ(Stage4().RowBlockedP[1][5], c.agreed);
}

INSTANTIATE_TEST_SUITE_P(Votes, VoteTest,
                         ::testing::Values(VoteCase{516, 0, 0, 500},   // one agreeing lead, 16 apart
                                           VoteCase{517, 0, 0, 0},     // 17 apart: none
                                           VoteCase{0, 510, 0, 500},   // a P inside the previous T agrees
                                           VoteCase{505, 0, 2, 0},     // one agreeing, two strong P leads without
                                           VoteCase{505, 0, 1, 500},
                                           VoteCase{505, 495, 2, 500}));  // two agreeing

// ---- CheckAVConduction on set tables.

class CheckAVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetStage4(12);
    SetRegularRow();
    for (int l = 1; l <= 12; ++l) Arrays().P3[l][5][tpWPW] = 2;
  }
  static void Examine(int n = 5) {
    std::int16_t count = 0;
    CheckAVConduction(1, n, 0, count);
  }
  static int Count(int n = 5) {
    std::int16_t count = 0;
    CheckAVConduction(1, n, 1, count);
    return count;
  }
};

TEST_F(CheckAVTest, NonConductedPRaisesMobitz2AndClearsTheCycleWpw) {
  Stage4().RowBlockedP[1][5] = 1100;
  Examine();
  EXPECT_EQ(Cand()[8], 1);
  EXPECT_EQ(AvConduction().BlockedBeats, 1);
  for (int l = 1; l <= 12; ++l) EXPECT_EQ(Arrays().P3[l][5][tpWPW], 0);
}

TEST_F(CheckAVTest, CycleAfterAnArtefactIsNeverExamined) {
  Stage4().RowBlockedP[1][5] = 1100;
  Arrays().Eks[1][4] = 3;
  Examine();
  EXPECT_EQ(Cand()[8], 0);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(AvConduction().BlockedBeats, 0);
  EXPECT_EQ(Arrays().P3[kLeadII][5][tpWPW], 2);
}

TEST_F(CheckAVTest, FibrillationWavesOutweighingPSkipTheCycle) {
  Stage4().RowBlockedP[1][5] = 1100;
  Cand()[9] = 1;
  Arrays().P3[kLeadV1][5][tpAtrialWaves] = 5;  // 3 for atrial waves
  Arrays().PAmpBlocked[kLeadII][5] = 8;   // 2 for P
  Examine();
  EXPECT_EQ(Cand()[8], 0);
  Arrays().PAmpBlocked[kLeadAVF][5] = 5;  // 1 more: equal, examined
  Examine();
  EXPECT_EQ(Cand()[8], 1);
}

TEST_F(CheckAVTest, PInsidePreviousTCountsAsFibrillationVetoEvidence) {
  Stage4().RowBlockedP[1][5] = 1100;
  Cand()[9] = 1;
  Arrays().P3[kLeadV1][5][tpAtrialWaves] = 3;  // 2
  Arrays().P3[kLeadV2][5][tpAtrialWaves] = 2;  // 1
  Arrays().Trem[kLeadII] = 5;
  Arrays().PAmpInT[kLeadII][4] = 15;      // 10 above the tremor: 2
  Examine();
  EXPECT_EQ(Cand()[8], 0);
  Arrays().PAmpInT[kLeadII][4] = 16;      // more than 10 above: 3
  Examine();
  EXPECT_EQ(Cand()[8], 1);
}

struct RunCase {
  double pq[3];
  double weight;
  bool run;
};

class WenckebachTest : public CheckAVTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(WenckebachTest, ThreeCyclesBeforeTheCycle) {
  const RunCase& c = GetParam();
  PWaveState& p = PWaves();
  for (int i = 0; i < 3; ++i) {
    p.CyclePQ[1][2 + i] = c.pq[i];
    p.CyclePQWeight[1][2 + i] = c.weight;
  }
  p.PQMin1 = 0.14;
  p.PQMax1 = 0.3;
  Examine();
  EXPECT_EQ(Cand()[10], c.run ? 1 : 0);
  EXPECT_EQ(Migration().IzmPq, c.run ? 2 : 0);
  EXPECT_EQ(AvConduction().BlockedBeats, c.run ? 2 : 0);
  EXPECT_EQ(M().TC[0][pmPQ], c.run ? c.pq[0] : 0);
  EXPECT_EQ(M().TC[0][pmPQMin], c.run ? 0.14 : 0);
  EXPECT_EQ(M().TC[0][pmPQMax], c.run ? 0.3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, WenckebachTest,
                         ::testing::Values(RunCase{{0.18, 0.22, 0.26}, 3, true},
                                           RunCase{{0.22, 0.22, 0.26}, 3, false},   // equal PQ
                                           RunCase{{0.18, 0.21, 0.22}, 3, false},   // grows by 0.04 only
                                           RunCase{{0.18, 0.2, 0.26}, 3, false},    // middle PQ not above 0.2
                                           RunCase{{0.18, 0.22, 0.26}, 2.5, false}));  // P not clear

TEST_F(CheckAVTest, WenckebachRunFromTheCycleOnAndInCountingMode) {
  PWaveState& p = PWaves();
  const double pq[3] = {0.18, 0.22, 0.26};
  for (int i = 0; i < 3; ++i) {
    p.CyclePQ[1][5 + i] = pq[i];
    p.CyclePQWeight[1][5 + i] = 4;
  }
  EXPECT_EQ(Count(), 0);  // counting mode tests the run only after a long pause with IzmPq 2
  EXPECT_EQ(Cand()[10], 0);
  Examine();
  EXPECT_EQ(Cand()[10], 1);
  Cand()[10] = 0;
  Examine(6);  // no run around cycle 6, but since the run IzmPq is 2: a finding again
  EXPECT_EQ(Cand()[10], 1);
  EXPECT_EQ(AvConduction().BlockedBeats, 4);
}

TEST_F(CheckAVTest, CountingModeRunsTheRunTestAfterALongPause) {
  Migration().IzmPq = 2;
  EXPECT_EQ(Count(), 0);  // RR 250: no run test, no P
  EXPECT_EQ(Cand()[10], 0);
  Arrays().RR[1][4] = 351;  // above 1.4 RR_
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Cand()[10], 1);
  EXPECT_EQ(AvConduction().BlockedBeats, 2);
}

TEST_F(CheckAVTest, PInsidePreviousTOfAPLeadIsNonConducted) {
  Arrays().RowPApexInT[1][4] = 900;
  Arrays().PAmpInT[kLeadV2][4] = 10;  // not a P lead
  PWaveState& p = PWaves();
  p.CyclePPos[1][4] = 700;
  p.CyclePPos[1][5] = 1050;  // spacings 200 and 150 differ
  p.PPMean = 250;
  Examine();
  EXPECT_EQ(Cand()[15] + Cand()[8], 0);
  Arrays().PAmpInT[kLeadAVF][4] = 10;
  Examine();
  EXPECT_EQ(Cand()[15], 1);  // 200 after the previous P, below 0.85 of the P-P interval: blocked atrial beat
  Cand()[15] = 0;
  p.PPMean = 200;
  Examine();
  EXPECT_EQ(Cand()[8], 1);
}

TEST_F(CheckAVTest, CountingBySpacingOfThePInsideT) {
  Arrays().RowPApexInT[1][4] = 900;
  PWaveState& p = PWaves();
  p.CyclePPos[1][4] = 700;
  p.CyclePPos[1][5] = 1110;  // 200 and 210 apart: a P of the atrial rhythm
  Arrays().PAmpInT[kLeadII][4] = 9;
  Arrays().PAmpInT[kLeadAVF][4] = 7;  // 16 in all: a large P inside T
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(AvConduction().RowBlockedBeats, 1);
  p.CyclePPos[1][5] = 1120;  // 220: 20 apart
  EXPECT_EQ(Count(), 0);
  p.CyclePPos[1][5] = 1110;
  p.CyclePQWeight[1][5] = 4;  // the cycle's own clear P is 210 after it: still counted (>= 100)
  EXPECT_EQ(Count(), 1);
}

TEST_F(CheckAVTest, LongPQOfAClearPMarksItsOwnP) {
  PWaveState& p = PWaves();
  p.CyclePQ[1][5] = 0.62;
  p.CyclePQWeight[1][5] = 3.5;
  Examine();
  EXPECT_EQ(Cand()[8], 1);
  Cand()[8] = 0;
  p.CyclePQ[1][5] = 0.6;
  Examine();
  EXPECT_EQ(Cand()[8], 0);
}

struct PauseCase {
  int pause, age;
  bool block;
};

class SinoatrialTest : public CheckAVTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(SinoatrialTest, UnexplainedPause) {
  Arrays().RR[1][4] = static_cast<std::int16_t>(GetParam().pause);
  Glob().AnAge = static_cast<std::int16_t>(GetParam().age);
  Examine();
  EXPECT_EQ(Cand()[7], GetParam().block ? 1 : 0);
  EXPECT_EQ(AvConduction().BlockedBeats, 0);
}

INSTANTIATE_TEST_SUITE_P(Pauses, SinoatrialTest,
                         ::testing::Values(PauseCase{250, 40, false}, PauseCase{349, 40, false},
                                           PauseCase{374, 40, false},  // within 1.5 and below 375
                                           PauseCase{375, 40, true}, PauseCase{500, 40, true},
                                           PauseCase{449, 20, false},  // young: needs 1.8 times
                                           PauseCase{451, 20, true}));

// ---- AV-block candidates of a row.

struct BlockCase {
  int css, blocked, macss, micss;
  bool arw;
  int izm;
  int cand;          // raised candidate, -1 none
  int blockedBeats;
};

class AVBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(AVBlockTest, Candidate) {
  const BlockCase& c = GetParam();
  test::ResetStage4(12);
  SetRegularRow();
  AnalysisArrays& a = Arrays();
  a.Css = static_cast<std::int16_t>(c.css);
  a.macss = static_cast<std::int16_t>(c.macss);
  a.micss = static_cast<std::int16_t>(c.micss);
  a.Ar_w = c.arw ? 1 : 0;
  Migration().IzmPq = static_cast<std::uint8_t>(c.izm);
  for (int k = 0; k < c.blocked; ++k) Stage4().RowBlockedP[1][2 + k] = static_cast<std::int16_t>(300 + 250 * k);
  FindAVBlockCandidates();
  for (int k = 0; k <= 15; ++k) EXPECT_EQ(Cand()[k], k == c.cand ? 1 : 0) << "candidate " << k;
  EXPECT_EQ(AvConduction().BlockedBeats, c.blockedBeats);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AVBlockTest,
    ::testing::Values(BlockCase{65, 6, 65, 65, false, 1, -1, 0},  // 65 per minute and more: nothing
                      BlockCase{64, 4, 64, 64, false, 0, -1, 4},  // qualifies, but no candidate without PQ change
                      BlockCase{64, 4, 64, 64, false, 1, 6, 4},
                      BlockCase{54, 3, 60, 50, false, 0, 8, 3},   // slow and varying
                      BlockCase{54, 3, 54, 54, false, 0, -1, 0},  // steady: does not qualify
                      BlockCase{50, 2, 50, 50, false, 0, -1, 2},  // 50 qualifies, 2 blocked are not enough for 8
                      BlockCase{50, 1, 50, 50, false, 1, 6, 1},   // one with a PQ change
                      BlockCase{50, 1, 50, 50, false, 0, -1, 0},
                      BlockCase{60, 4, 60, 60, true, 0, 8, 4}, BlockCase{60, 4, 60, 60, true, 3, 6, 4},
                      BlockCase{60, 4, 60, 60, true, 2, 10, 4}));

// ---- Heart-rate class.

struct RateCase {
  int age;
  double hr;
  int cls;
};

class HeartRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(HeartRateTest, Class) {
  test::ResetStage4(12);
  Glob().AnAge = static_cast<std::int16_t>(GetParam().age);
  M().TC[0][pmHR] = GetParam().hr;
  ClassifyHeartRate();
  EXPECT_EQ(M().Tp0[ftBradyTachy], GetParam().cls);
}

INSTANTIATE_TEST_SUITE_P(
    Ages, HeartRateTest,
    ::testing::Values(RateCase{40, 59, 2}, RateCase{40, 60, 1}, RateCase{40, 89, 1}, RateCase{40, 90, 3},
                      RateCase{16, 59, 2}, RateCase{15, 59, 2}, RateCase{15, 60, 1}, RateCase{15, 89, 1},
                      RateCase{15, 90, 3}, RateCase{0, 99, 2}, RateCase{0, 100, 1}, RateCase{0, 144, 1},
                      RateCase{0, 145, 3}, RateCase{7, 74, 2}, RateCase{7, 75, 1}, RateCase{7, 100, 3},
                      RateCase{-3, 120, 1}));

TEST(HeartRateAgeTest, AgeBelowOneBecomesOne) {
  test::ResetStage4(12);
  Glob().AnAge = 0;
  ClassifyHeartRate();
  EXPECT_EQ(Glob().AnAge, 1);
  Glob().AnAge = 15;
  ClassifyHeartRate();
  EXPECT_EQ(Glob().AnAge, 15);
}

}  // namespace
}  // namespace veltrum

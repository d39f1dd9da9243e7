#include "measurement/stage1/qrs_delineation.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/measurement/cycle_fixture.h"

namespace veltrum {
namespace {

using test::Corners;
using test::Draw;

// ---- FindQrsPoints ----

class FindQrsPointsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetCycleState(12); }
  // A flat isoline of level `level` before the complex, ending at izl, with no drift.
  void GiveBaseLine(int izl) {
    Arrays().izl[1][1] = static_cast<std::int16_t>(izl);
    Arrays().diz[1][1] = 10;
    Arrays().uiz[1][1] = 0;
  }
  const QrsPoints& Run(int start, int end) {
    FindQrsPoints(start, end, 1, 1);
    return CurQrsPoints();
  }
};

TEST_F(FindQrsPointsTest, WindowOfSixSamplesFindsNoFall) {
  Draw(Glob().LeadBuf2, {{100, 80}, {102, 80}, {103, 0}});
  CurQrsPoints().R = 55;  // left from an earlier call
  const QrsPoints& p = Run(100, 105);
  EXPECT_EQ(p.R, 0);
  EXPECT_EQ(p.S0, 0);
  EXPECT_EQ(p.Qn, 0);
  EXPECT_EQ(p.ST, 0);
}

// A pure downward step: R is the last sample before it. On a base line at the step's level the
// complex has no upstroke (Q0 = Qn = R); without a base line the fallback of -900 makes the sample
// before R count as lying 7 units above the base, so Q0 is R - 1.
struct StepCase {
  bool baseLine;
  int q0, qn;
};
class PureStepTest : public FindQrsPointsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PureStepTest, RIsTheLastSampleBeforeTheStep) {
  Draw(Glob().LeadBuf2, {{200, 50}, {201, 0}});
  if (GetParam().baseLine) GiveBaseLine(180);
  const QrsPoints& p = Run(150, 260);
  EXPECT_EQ(p.R, 200);
  EXPECT_EQ(p.S0, 201);
  EXPECT_EQ(p.Q0, GetParam().q0);
  EXPECT_EQ(p.Qn, GetParam().qn);
  EXPECT_EQ(p.ST, 201);
  EXPECT_EQ(p.R3, 0);
  EXPECT_EQ(Glob().WorkSum, 50);
  EXPECT_FLOAT_EQ(Glob().WorkReal3, GetParam().baseLine ? 50.0f : 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Cases, PureStepTest, ::testing::Values(StepCase{true, 200, 200}, StepCase{false, 199, 199}));

// rSR': an initial r (apex 40 at 195) separated from R (100 at 205) by a dip; the r counts only when
// the dip is at least 15 units deep.
struct InitialRCase {
  int dip;
  int r3, s1;
};
class InitialRTest : public FindQrsPointsTest, public ::testing::WithParamInterface<InitialRCase> {};

TEST_P(InitialRTest, CountsOnlyWithADeepEnoughDip) {
  const int dip = GetParam().dip;
  Draw(Glob().LeadBuf2, {{191, 0}, {192, 20}, {195, 40}, {198, dip}, {205, 100}, {212, -30}, {220, 0}});
  const QrsPoints& p = Run(150, 260);
  EXPECT_EQ(p.R, 205);
  EXPECT_EQ(p.S0, 212);
  EXPECT_EQ(p.R3, GetParam().r3);
  EXPECT_EQ(p.S1, GetParam().s1);
  EXPECT_EQ(p.Q0, 191);
  EXPECT_EQ(p.Qn, 191);
}
INSTANTIATE_TEST_SUITE_P(Cases, InitialRTest,
                         ::testing::Values(InitialRCase{25, 195, 198}, InitialRCase{26, 0, 0}));

// Two falls in one window: the later one replaces the first only when half again as large, or
// nearly as large and more than 10 % steeper.
struct TwoFallsCase {
  int amp1, width1, amp2, width2;
  int expectR;
};
class TwoFallsTest : public FindQrsPointsTest, public ::testing::WithParamInterface<TwoFallsCase> {};

TEST_P(TwoFallsTest, KeepsTheLargerOrSteeperFall) {
  const TwoFallsCase& c = GetParam();
  Draw(Glob().LeadBuf2, {{190, 0}, {200, c.amp1}, {200 + c.width1, 0}, {240, 0}, {250, c.amp2},
                         {250 + c.width2, 0}});
  const QrsPoints& p = Run(150, 300);
  EXPECT_EQ(p.R, c.expectR);
}
INSTANTIATE_TEST_SUITE_P(Cases, TwoFallsTest,
                         ::testing::Values(TwoFallsCase{100, 10, 120, 10, 200},   // 120 <= 1.5 * 100
                                           TwoFallsCase{100, 10, 150, 10, 200},   // not above 1.5 * 100
                                           TwoFallsCase{100, 10, 151, 10, 250},   // above 1.5 * 100
                                           TwoFallsCase{100, 10, 120, 8, 250},    // 10 / 8 > 1.1
                                           TwoFallsCase{100, 11, 120, 10, 200},   // 11 / 10 = 1.1
                                           TwoFallsCase{100, 10, 90, 5, 200}));   // not above 100 / 1.1

TEST_F(FindQrsPointsTest, ComplexAtTheBufferEndIsDelineated) {
  // The averaged complex lies behind sample 2500; its walks run up to the end of the buffer.
  Draw(Glob().LeadBuf2, {{2660, 0}, {2670, 90}, {2680, -20}, {2690, 0}});
  const QrsPoints& p = Run(2600, 2700);
  EXPECT_EQ(p.R, 2670);
  EXPECT_EQ(p.S0, 2680);
  EXPECT_GT(p.ST, 2680);
  EXPECT_LE(p.ST, 2700);
}

// ---- FindIsoline ----

// Isoline fixture: cycle 2 of lead 1, R at 400 after an R at 100, mean RR 300, row onset 390. The
// walk reads every fifth sample from 388 down to the left limit 220; each listed step difference
// x[p] - x[p - 5] is given from the right, the rest of the walk is steep (10 units per step).
struct IsolineCase {
  const char* name;
  double drift;  // uiz of the preceding interval
  std::vector<int> steps;
  int expectDiz, expectIzl;
};
class FindIsolineTest : public ::testing::TestWithParam<IsolineCase> {
 protected:
  void SetUp() override {
    test::ResetCycleState(12);
    AnalysisArrays& a = Arrays();
    a.R[1][1] = 100;
    a.R[1][2] = 400;
    a.R_R = 300;
    a.X6[1][2] = 390;
  }
  static void DrawSteps(const std::vector<int>& steps) {
    auto& x = Glob().AnalysisECG[1];
    int level = 0;
    for (int p = 388, m = 0; p > 100; p -= 5, ++m) {
      for (int i = p; i > p - 5; --i) x[i] = static_cast<std::int16_t>(level);
      level -= m < static_cast<int>(steps.size()) ? steps[m] : 10;
    }
  }
};

TEST_P(FindIsolineTest, LongestFittingRunBeforeTheQrs) {
  const IsolineCase& c = GetParam();
  Arrays().uiz[1][1] = c.drift;
  DrawSteps(c.steps);
  FindIsoline(false, 1, 2);
  EXPECT_EQ(Arrays().diz[1][2], c.expectDiz);
  EXPECT_EQ(Arrays().izl[1][2], c.expectIzl);
}
INSTANTIATE_TEST_SUITE_P(
    Runs, FindIsolineTest,
    ::testing::Values(
        // 4 steps, then to the left 5 steps whose slope is nearer the drift: 5 >= 4 - 1 and it fits better.
        IsolineCase{"NearerSlopeWins", 0.1, {0, 0, 0, 0, 10, 1, 0, 1, 0, 1}, 25, 363},
        // The same lengths with the later run fitting worse: the first run stays.
        IsolineCase{"WorseSlopeLoses", 0.1, {1, 1, 1, 1, 10, 0, 0, 0, 0, 0}, 20, 388},
        // 3 steps, then 6 steps fitting no better: 6 > 3 + 1 wins outright.
        IsolineCase{"LongerRunWins", 0.1, {0, 0, 0, 10, 1, 1, 1, 1, 1, 1}, 30, 368},
        // Steps of 2 units are flat only with the second tolerance (no run of 3 in the first pass).
        IsolineCase{"SecondTolerance", 0.1, {2, 2, 2, 2}, 20, 388},
        // A single flat step is a run of one: its position is kept, its length is 0.
        IsolineCase{"SingleStep", 0.0, {10, 0, 10, 10}, 0, 383}),
    [](const auto& tc) { return tc.param.name; });

struct IsolineSkipCase {
  const char* name;
  int cycle;
  std::uint8_t eks;
  double drift;
};
class FindIsolineSkipTest : public ::testing::TestWithParam<IsolineSkipCase> {};

TEST_P(FindIsolineSkipTest, CycleWithoutIsolineHasNoLength) {
  const IsolineSkipCase& c = GetParam();
  test::ResetCycleState(12);
  AnalysisArrays& a = Arrays();
  for (int k = 1; k <= 3; ++k) {
    a.R[1][k] = static_cast<std::int16_t>(100 + 300 * (k - 1));
    a.X6[1][k] = static_cast<std::int16_t>(a.R[1][k] - 10);
    a.uiz[1][k] = 0;
  }
  a.R_R = 300;
  a.uiz[1][c.cycle - 1 >= 1 ? c.cycle - 1 : 1] = c.drift;
  a.Eks[1][c.cycle] = c.eks;
  a.diz[1][c.cycle] = 35;  // left from an earlier search
  FindIsoline(false, 1, c.cycle);  // the signal is flat: any walk would find a long run
  EXPECT_EQ(a.diz[1][c.cycle], 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, FindIsolineSkipTest,
                         ::testing::Values(IsolineSkipCase{"FirstCycle", 1, 0, 0.0},
                                           IsolineSkipCase{"ExcludedCycle", 2, 3, 0.0},
                                           IsolineSkipCase{"NoDriftEstimate", 2, 0, -100.0}),
                         [](const auto& tc) { return tc.param.name; });

TEST(FindIsolineSigTest, BlankedSamplesEndTheWalkAndTheLimitIsThePreviousTEnd) {
  test::ResetCycleState(12);
  AnalysisArrays& a = Arrays();
  a.R[1][1] = 100;
  a.R[1][2] = 400;
  a.X6[1][2] = 390;
  a.uiz[1][1] = 0;
  a.Xt[1][1] = 300;
  for (int i = 380; i <= 390; ++i) a.Sig[1][i] = kBlankSample;  // the walk starts left of the gap
  for (int i = 330; i <= 334; ++i) a.Sig[1][i] = kBlankSample;  // and ends at this one
  FindIsoline(true, 1, 2);
  // The walk starts at 388 - 2... moved left over the gap to 379; flat steps 379 down to 344: 8 steps.
  EXPECT_EQ(a.izl[1][2], 379);
  EXPECT_EQ(a.diz[1][2], 40);
}

// ---- AgreeQrsBounds ----

// Values by lead-order position (0 = the lead has none); every lead has its R at 220, so an onset
// counts from 191 on and an end up to 269.
struct BoundsCase {
  const char* name;
  int lpr;
  std::array<int, 12> q0, st;
  int expectX6, expectEnd;  // -1: left unchanged
  int prevEnd = 100;        // QrsEnd of the previous cycle
};
class AgreeQrsBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(AgreeQrsBoundsTest, TakesTheConfirmedBounds) {
  const BoundsCase& c = GetParam();
  test::ResetCycleState(c.lpr);
  AnalysisArrays& a = Arrays();
  for (int i = 1; i <= c.lpr; ++i) {
    const int n = a.RLeadOrder[1][i];
    a.R[n][2] = 220;
    a.Q0[n][2] = static_cast<std::int16_t>(c.q0[i - 1]);
    a.ST[n][2] = static_cast<std::int16_t>(c.st[i - 1]);
  }
  a.QrsEnd[1][1] = static_cast<std::int16_t>(c.prevEnd);
  a.X6[1][2] = 111;
  a.QrsEnd[1][2] = 222;
  AgreeQrsBounds(1, 2);
  EXPECT_EQ(a.X6[1][2], c.expectX6 < 0 ? 111 : c.expectX6);
  EXPECT_EQ(a.QrsEnd[1][2], c.expectEnd < 0 ? 222 : c.expectEnd);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, AgreeQrsBoundsTest,
    ::testing::Values(
        BoundsCase{"EarliestConfirmedWithin5", 12, {200, 203, 215}, {250, 252}, 200, 252},
        BoundsCase{"SecondEarliestWhenNotConfirmed", 12, {200, 210}, {250, 260}, 210, 250},
        BoundsCase{"SingleCandidateWritesNothing", 12, {200}, {250}, -1, -1},
        BoundsCase{"WeakestLeadIsNoCandidate", 12, {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 201}, {250}, -1, -1},
        BoundsCase{"OnsetTooFarBeforeR", 12, {185, 190}, {250, 251}, -1, -1},
        BoundsCase{"NoFirstOnsetWritesNothing", 12, {0, 0, 0, 0, 0, 0, 200, 201}, {250, 251}, -1, -1},
        BoundsCase{"OnsetMustFollowThePreviousEnd", 12, {199, 200}, {250, 251}, -1, -1, 180},
        // A later lead gives the first onset; the earlier one still confirms it as a candidate.
        BoundsCase{"FirstOnsetFromALaterLead", 12, {199, 203}, {250, 251}, 199, 251, 180},
        BoundsCase{"EndTooFarAfterR", 12, {200, 201}, {270, 271}, 200, -1},
        BoundsCase{"SixLeadsOnsetFromPosition3", 6, {0, 0, 200, 0, 202}, {0, 0, 250, 251, 252}, 200, -1},
        BoundsCase{"SixLeadsNoOnsetFromPosition4", 6, {0, 0, 0, 200, 202}, {250, 251}, -1, -1},
        BoundsCase{"SixLeadsEndFromPosition2", 6, {200, 201}, {0, 250, 0, 253}, 200, 253}),
    [](const auto& tc) { return tc.param.name; });

// ---- RefineQrsOnset ----

// Leads by processing order; lead 2's onset lies `offset` units off its isoline line.
struct RefineCase {
  int offset;
  int expectX6;  // -1: the stage-1 value stays
};
class RefineQrsOnsetTest : public ::testing::TestWithParam<RefineCase> {};

TEST_P(RefineQrsOnsetTest, IgnoresAnOnsetOffItsIsoline) {
  test::ResetCycleState(12);
  AnalysisArrays& a = Arrays();
  for (int n = 1; n <= 12; ++n) a.R[n][2] = 300;
  a.Qn[1][2] = 200;
  a.Qn[2][2] = 203;
  a.izl[2][2] = 153;
  a.diz[2][2] = 20;
  a.uiz[2][2] = 0.2;  // the line rises 10 units from 153 to 203
  Glob().AnalysisECG[2][153] = 5;
  Glob().AnalysisECG[2][203] = static_cast<std::int16_t>(15 + GetParam().offset);
  a.X6[1][2] = 190;
  RefineQrsOnset(1, 2);
  EXPECT_EQ(a.X6[1][2], GetParam().expectX6 < 0 ? 190 : GetParam().expectX6);
}
INSTANTIATE_TEST_SUITE_P(Cases, RefineQrsOnsetTest,
                         ::testing::Values(RefineCase{14, 200}, RefineCase{-14, 200}, RefineCase{15, -1}, RefineCase{-15, -1}));

}  // namespace
}  // namespace veltrum

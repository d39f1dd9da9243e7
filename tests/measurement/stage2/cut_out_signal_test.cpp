// The cut-out signal of stage 2 on hand-made leads: the block means and blanks of its layout, the
// full-rate QRS spans with their blanked edges and kinks, the smoothing between complexes, the nearest
// unblanked sample, and the clean-up of the QRS points before a span is copied.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "measurement/stage2/cut_out_signal.h"
#include "measurement/stage2/qrs_point_merge.h"
#include "platform/rounding.h"
#include "tests/measurement/analysis_fixture.h"
#include "tests/measurement/cycle_fixture.h"

namespace veltrum {
namespace {

class CutOutSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetCycleState(12);
    a_.Trem.Fill(0);
  }
  LeadBuffer& X(int lead = 1) { return Glob().AnalysisECG[lead]; }
  LeadBuffer& S(int lead = 1) { return a_.Sig[lead]; }

  // One usable cycle of lead 1 with the given QRS points (the others 0).
  void OneCycle(int qn, int r, int s0, int st) {
    a_.Cikl[1] = 1;
    a_.Qn[1][1] = static_cast<std::int16_t>(qn);
    a_.Q0[1][1] = static_cast<std::int16_t>(qn);
    a_.R[1][1] = static_cast<std::int16_t>(r);
    a_.S0[1][1] = static_cast<std::int16_t>(s0);
    a_.ST[1][1] = static_cast<std::int16_t>(st);
  }

  AnalysisArrays& a_ = Arrays();
};

TEST_F(CutOutSignalTest, BlockMeansAtTheCentresWithBlanksBetween) {
  for (int i = 1; i <= 2700; ++i) X()[i] = static_cast<std::int16_t>(i % 7);
  S()[2600] = 123;  // an averaged complex behind the recording
  RebuildCutOutSignal();
  for (int i = 1; i <= 2495; ++i) {
    if (i % 5 == 3) {
      int sum = 0;
      for (int j = i - 2; j <= i + 2; ++j) sum += X()[j];
      ASSERT_EQ(S()[i], RoundHalfEven(sum / 5.0)) << i;
    } else {
      ASSERT_EQ(S()[i], kBlankSample) << i;
    }
  }
  // Samples 2496..2499 are an incomplete block of 1..2499: dropped, like sample 2500.
  for (int i = 2496; i <= 2500; ++i) EXPECT_EQ(S()[i], kBlankSample) << i;
  EXPECT_EQ(S()[2600], 123);
}

TEST_F(CutOutSignalTest, ShortRecordingKeepsWhatLiesBehindIt) {
  Glob().SamplesPerRow = 1250;
  for (int i = 1; i <= 2700; ++i) X()[i] = 10;
  S()[1251] = 77;
  RebuildCutOutSignal();
  EXPECT_EQ(S()[1243], 10);           // block 1241..1245
  EXPECT_EQ(S()[1248], kBlankSample);  // 1246..1249 incomplete
  EXPECT_EQ(S()[1250], kBlankSample);
  EXPECT_EQ(S()[1251], 77);
}

TEST_F(CutOutSignalTest, QrsSpanAtFullRateWithItsEdgesBlanked) {
  test::Draw(X(), {{1, 0}, {104, 0}, {110, 60}, {116, -20}, {122, 0}, {2700, 0}});
  for (int i = 95; i <= 103; ++i) X()[i] = static_cast<std::int16_t>(i - 95);  // a slope into the onset
  RebuildCutOutSignal();
  OneCycle(104, 110, 116, 122);
  CopyQrsSpans(1);
  for (int i = 104; i <= 122; ++i) EXPECT_EQ(S()[i], X()[i]) << i;  // Trem 0: the raw samples
  // Sample 103 was a block centre: it is blanked, and the centre before it takes the mean of the five
  // raw samples before the onset (99..103: 4..8).
  EXPECT_EQ(S()[103], kBlankSample);
  EXPECT_EQ(S()[98], 6);
  EXPECT_EQ(S()[123], kBlankSample);
  EXPECT_EQ(S()[128], 0);  // the next centre is the block mean again
  EXPECT_EQ(S()[124], kBlankSample);
}

struct WeightCase {
  int trem;
  double w;  // weight of the centre sample
};

class QrsSpanWeightTest : public CutOutSignalTest, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(QrsSpanWeightTest, NoisyLeadsAreFilteredInTheSpan) {
  test::Draw(X(), {{1, 0}, {100, 0}, {106, 50}, {112, -30}, {118, 0}, {2700, 0}});
  X()[103] = 40;  // a spike inside the span
  RebuildCutOutSignal();
  a_.Trem[1] = static_cast<std::int16_t>(GetParam().trem);
  OneCycle(100, 106, 112, 118);
  CopyQrsSpans(1);
  const double w = GetParam().w;
  for (int i : {101, 103, 106, 110}) {
    const double v = (X()[i] * w + X()[i - 1] + X()[i + 1]) / (w + 2);
    if (S()[i] != kBlankSample) {
      EXPECT_EQ(S()[i], RoundHalfEven(v)) << "sample " << i;
    }
  }
  EXPECT_NE(S()[106], kBlankSample);
}

INSTANTIATE_TEST_SUITE_P(Weights, QrsSpanWeightTest,
                         ::testing::Values(WeightCase{4, 2.0}, WeightCase{11, 1.8}, WeightCase{12, 1.0 / 6}));

TEST_F(CutOutSignalTest, KinksAreBlankedButNeverRAndS0) {
  // Steps of 6, 1, 6 around 105..108 and again around R (111) and S0 (117).
  test::Draw(X(), {{1, 0}, {100, 0}, {2700, 0}});
  const int rise[] = {0, 6, 12, 13, 19, 25, 31, 37, 43, 44, 50, 56};  // samples 100..111
  for (int i = 0; i < 12; ++i) X()[100 + i] = static_cast<std::int16_t>(rise[i]);
  for (int i = 112; i <= 117; ++i) X()[i] = static_cast<std::int16_t>(56 - 10 * (i - 111));
  for (int i = 118; i <= 124; ++i) X()[i] = static_cast<std::int16_t>(-4 + (i - 117) / 2);
  RebuildCutOutSignal();
  OneCycle(100, 109, 117, 124);
  CopyQrsSpans(1);
  // d1 = 6 into 102, d2 = 1 to 103, d3 = 6 after: both sides of the small step go.
  EXPECT_EQ(S()[102], kBlankSample);
  EXPECT_EQ(S()[103], kBlankSample);
  // The same kink at 108..109 keeps 109, the R of the cycle.
  EXPECT_EQ(S()[108], kBlankSample);
  EXPECT_EQ(S()[109], X()[109]);
  EXPECT_EQ(S()[117], X()[117]);
  EXPECT_EQ(S()[110], X()[110]);
}

TEST_F(CutOutSignalTest, SmoothingBetweenComplexesFollowsTheNoise) {
  for (int i = 1; i <= 2700; ++i) X()[i] = static_cast<std::int16_t>((i / 5) % 2 == 0 ? 10 : -10);
  RebuildCutOutSignal();
  const LeadBuffer raw = S();
  OneCycle(200, 206, 212, 218);
  a_.Trem[1] = 3;
  SmoothBetweenComplexes(1);
  EXPECT_EQ(S(), raw);  // Trem <= 3: unsmoothed
  a_.Trem[1] = 4;
  SmoothBetweenComplexes(1);
  const double w = 1.9;
  EXPECT_EQ(S()[8], RoundHalfEven((raw[8] * w + raw[3] + raw[13]) / (w + 2)));
  EXPECT_EQ(S()[13], RoundHalfEven((raw[13] * w + raw[8] + raw[18]) / (w + 2)));  // p is the unsmoothed 8
  EXPECT_EQ(S()[193], RoundHalfEven((raw[193] * w + raw[188] + raw[198]) / (w + 2)));
  EXPECT_EQ(S()[198], raw[198]);  // not before Qn - 5
  EXPECT_EQ(S()[223], raw[223]);  // the centre after the QRS starts the next stretch unsmoothed
}

TEST_F(CutOutSignalTest, CycleWithoutOnsetLosesItsR) {
  RebuildCutOutSignal();
  OneCycle(0, 206, 212, 218);
  a_.Q0[1][1] = 0;
  SmoothBetweenComplexes(1);
  EXPECT_EQ(a_.R[1][1], 0);
}

TEST_F(CutOutSignalTest, NearestUnblankedSearchesBothSidesLowerFirst) {
  for (int i = 1; i <= 2700; ++i) S()[i] = kBlankSample;
  EXPECT_EQ(NearestUnblanked(1, 10), 10);  // wholly blanked: the position itself
  EXPECT_EQ(NearestUnblanked(1, 3000), 2499);  // clipped to 1..SamplesPerRow - 1
  EXPECT_EQ(NearestUnblanked(1, -5), 1);
  S()[7] = S()[13] = 0;
  EXPECT_EQ(NearestUnblanked(1, 10), 7);  // equal distances: the earlier sample
  EXPECT_EQ(NearestUnblanked(1, 12), 13);
  EXPECT_EQ(NearestUnblanked(1, 13), 13);
  S()[2500] = 0;  // the recording's last sample is outside the search
  EXPECT_EQ(NearestUnblanked(1, 2500), 13);
}

// ---- Clean-up of the QRS points.

struct MergeCase {
  const char* what;
  test::Corners lead;
  std::array<int, 9> before, after;  // Qn, Q0, R3, S1, R, S0, R2, S2, ST
};

class MergeQrsPointsTest : public CutOutSignalTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeQrsPointsTest, ClosePointsMerge) {
  const MergeCase& c = GetParam();
  test::Draw(X(), c.lead);
  a_.Trem[1] = 1;  // threshold 4 units
  std::int16_t* points[] = {&a_.Qn[1][1], &a_.Q0[1][1], &a_.R3[1][1], &a_.S1[1][1], &a_.R[1][1],
                            &a_.S0[1][1], &a_.R2[1][1], &a_.S2[1][1], &a_.ST[1][1]};
  for (int p = 0; p < 9; ++p) *points[p] = static_cast<std::int16_t>(c.before[p]);
  MergeQrsPoints(1, 1);
  for (int p = 0; p < 9; ++p) EXPECT_EQ(*points[p], c.after[p]) << c.what << ", point " << p + 1;
}

const test::Corners kFlat = {{1, 0}, {2700, 0}};
// q, R, S and a clear r' (points 98 Q0, 100 R, 106 S0, 110 R2, 114 S2, 118 ST).
const test::Corners kRsr = {{1, 0}, {96, 0}, {98, -10}, {100, 80}, {106, -30}, {110, 20}, {114, -10}, {118, 0}, {2700, 0}};

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeQrsPointsTest,
    ::testing::Values(
        MergeCase{"clear waves stay", kRsr, {96, 98, 0, 0, 100, 106, 110, 114, 118}, {96, 98, 0, 0, 100, 106, 110, 114, 118}},
        MergeCase{"flat onset joins the upstroke", kFlat, {96, 98, 0, 0, 100, 106, 0, 0, 118}, {98, 98, 0, 0, 100, 106, 0, 0, 118}},
        MergeCase{"missing onset from Q0", kRsr, {0, 98, 0, 0, 100, 106, 0, 0, 118}, {98, 98, 0, 0, 100, 106, 0, 0, 118}},
        MergeCase{"small r' and trough fold into S", kFlat, {98, 98, 0, 0, 100, 106, 110, 114, 118}, {98, 98, 0, 0, 100, 106, 0, 0, 106}},
        MergeCase{"small initial r becomes the onset", kFlat, {96, 96, 97, 98, 100, 106, 0, 0, 118}, {98, 98, 0, 0, 100, 106, 0, 0, 118}},
        MergeCase{"an absent S1 is never copied", kFlat, {96, 96, 97, 0, 100, 106, 0, 0, 118}, {97, 96, 0, 0, 100, 106, 0, 0, 118}}),
    [](const ::testing::TestParamInfo<MergeCase>& p) { return test::CaseName(p.param.what); });

}  // namespace
}  // namespace veltrum

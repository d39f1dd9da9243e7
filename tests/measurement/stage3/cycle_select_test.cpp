// Cycle selection: which QRS durations give an intermittent wide-QRS class, and which cycles enter a
// lead's averaged complex (outliers by amplitude, wide cycles, windows outside the record left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "measurement/stage3/cycle_select.h"
#include "measurement/stage3/stage3_points.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

constexpr int kCycles = 10;
std::int16_t On(int k) { return static_cast<std::int16_t>(200 * k - 100); }

// Ten normal cycles of one 12-channel row, every lead recognised, matching the reference lead (II,
// its QRS onset), the QRS onset every 200 samples and the J 25 samples later; each lead's signal in
// the window of cycle k is the constant k, so the average tells which cycles entered it.
void TenCycles() {
  test::ResetRecognition();
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = kCycles;
  a.RefLead[1] = 2;
  a.RefLeadPoint[1] = 6;
  a.RefWaveOffset = 0;
  S3().RowWaveOffset.Fill(0);
  a.AvgOnsetPos = 65;
  Glob().WorkReal2 = 5;
  FillAll(a.CycWideClass, std::uint8_t{0});
  for (LeadVal* t : {&a.DW, &a.HR0, &a.HS0, &a.AtrAmp}) t->Fill(0);
  for (LeadCyc40* t : {&a.QrsAmp, &a.RAmp, &a.SAmp}) FillAll(*t, std::int16_t{0});
  for (int k = 1; k <= kCycles; ++k) {
    a.Eks[1][k] = 0;
    a.RefMatch[1][k] = 1;
    a.RowPt6[1][k] = a.RowPt6b[1][k] = On(k);
    a.RowPt13[1][k] = static_cast<std::int16_t>(On(k) + 25);
    a.RowQrsDur[1][k] = 25;
    for (int lead = 1; lead <= 12; ++lead) {
      a.RefPts[lead][k][6] = On(k);
      a.RefPts[lead][k][13] = a.RowPt13[1][k];
      a.C3[lead][k][5] = 10.0;
      a.R[lead][k] = static_cast<std::int16_t>(On(k) + 10);
      for (int i = On(k) - 65; i < On(k) + 135; ++i) Glob().AnalysisECG[lead][i + 1] = static_cast<std::int16_t>(k);
    }
  }
  for (int lead = 1; lead <= 12; ++lead) a.C3[lead][0][5] = 10.0;
}

struct AverageCase {
  const char* name;
  int samplesPerRow;
  std::vector<int> outliers;  // cycles with R amplitude 2 mV instead of 1 mV
  std::vector<int> wide;      // intermittent wide-QRS cycles
  std::vector<int> candidates;  // the only cycles matching the reference lead (empty: all)
  std::vector<int> averaged;  // cycles expected in the average
  std::vector<int> rejected;  // cycles expected with CycRejected = 1
};

class AveragedComplex : public ::testing::TestWithParam<AverageCase> {};

TEST_P(AveragedComplex, LeavesOutTheCyclesThatDoNotStandForTheLead) {
  const AverageCase& c = GetParam();
  TenCycles();
  AnalysisArrays& a = Arrays();
  Glob().SamplesPerRow = static_cast<std::int16_t>(c.samplesPerRow);
  for (int k : c.outliers)
    for (int lead = 1; lead <= 12; ++lead) a.C3[lead][k][5] = 20.0;
  for (int k : c.wide) a.CycWideClass[1][k] = wqRightBundle;
  if (!c.candidates.empty()) {
    for (int k = 1; k <= kCycles; ++k) a.RefMatch[1][k] = 0;
    for (int k : c.candidates) a.RefMatch[1][k] = 1;
  }
  RejectOutlierCycles();
  double sum = 0;
  for (int k : c.averaged) sum += k;
  const int lead = 11;  // V5
  EXPECT_EQ(a.AvgCplx[lead][100], static_cast<int>(std::nearbyint(sum / c.averaged.size())));
  EXPECT_EQ(a.RecogFail[lead][0], 0);
  for (int k = 1; k <= kCycles; ++k) {
    const bool rejected = std::find(c.rejected.begin(), c.rejected.end(), k) != c.rejected.end();
    EXPECT_EQ(a.CycRejected[lead][k], rejected ? 1 : 0) << "cycle " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AveragedComplex,
    ::testing::Values(
        AverageCase{"AllCycles", 2500, {}, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
        // An R twice the representative one is rejected by amplitude.
        AverageCase{"OutlierLeftOut", 2500, {4}, {}, {}, {1, 2, 3, 5, 6, 7, 8, 9, 10}, {4}},
        // Intermittent wide cycles are no candidates.
        AverageCase{"WideLeftOut", 2500, {}, {3, 7}, {}, {1, 2, 4, 5, 6, 8, 9, 10}, {3, 7}},
        // With three candidates there is no rejection: the outlier is averaged too.
        AverageCase{"ThreeCandidatesKeepTheirOutlier", 2500, {4}, {}, {2, 4, 6}, {2, 4, 6},
                    {1, 3, 5, 7, 8, 9, 10}},
        // Cycle 10's window ends at sample 2035: outside a record of 2000 samples it is left out of
        // the average without being rejected.
        AverageCase{"WindowPastTheRecord", 2000, {}, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(AveragedComplexEmpty, LeadWithoutCandidatesIsNotMeasurable) {
  TenCycles();
  AnalysisArrays& a = Arrays();
  for (int k = 1; k <= kCycles; ++k) a.RecogFail[7][k] = 1;
  a.AvgCplx[7][100] = 55;
  RejectOutlierCycles();
  EXPECT_EQ(a.RecogFail[7][0], 1);
  EXPECT_EQ(a.AvgCplx[7][100], 0);
  EXPECT_EQ(a.RecogFail[8][0], 0);
}

// ---- Intermittent wide QRS ----

struct WideCase {
  const char* name;
  int narrow, wide;  // QRS durations in samples; cycles 3 and 6 are the wide ones
  bool rbbbPattern;  // V1 and V2 of the wide cycles notched with a small S and a negative T
  std::uint8_t wideClass;
};

class WideQrs : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideQrs, ClassesTheWideCyclesByTheirPattern) {
  const WideCase& c = GetParam();
  TenCycles();
  AnalysisArrays& a = Arrays();
  for (int k = 1; k <= kCycles; ++k) a.RowQrsDur[1][k] = static_cast<std::int16_t>(k == 3 || k == 6 ? c.wide : c.narrow);
  if (c.rbbbPattern)
    for (int k : {3, 6})
      for (int lead : {7, 8}) {
        a.P3[lead][k][6] = 6;
        a.C3[lead][k][7] = 10.0;
        a.C3[lead][k][9] = 2.0;
        a.C3[lead][k][13] = 1.0;
        a.C3[lead][k][14] = 3.0;
      }
  RecogCtx().Stage3Pass = 2;
  ClassifyWideQrsCycles();
  EXPECT_EQ(a.WideQrsClass, c.wideClass);
  EXPECT_EQ(a.CycWideClass[1][3], c.wideClass);
  EXPECT_EQ(a.CycWideClass[1][6], c.wideClass);
  EXPECT_EQ(a.CycWideClass[1][4], 0);
  EXPECT_EQ(RecogCtx().Stage3Pass, 2);  // every lead keeps usable cycles: no further pass
}

INSTANTIATE_TEST_SUITE_P(Cases, WideQrs,
                         ::testing::Values(WideCase{"RightBundlePattern", 24, 40, true, wqRightBundle},
                                           // 29 samples at most: never a wide class.
                                           WideCase{"LongestBelow30", 17, 29, true, wqNone},
                                           // 29 of 40 without shape changes is not a clear narrow group.
                                           WideCase{"NoClearNarrowGroup", 29, 40, true, wqNone},
                                           WideCase{"WideWithoutPattern", 24, 40, false, wqNone}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace veltrum

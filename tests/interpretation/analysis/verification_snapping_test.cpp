// Verification snapping: values near their nominal band move onto the nearer edge, values inside or far
// from it stay; the ST is first set from the T wave, a lead without Q loses its Q duration.
#include "interpretation/analysis/verification_snapping.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"

namespace veltrum {
namespace {

// A table drives one snapping call per row: the listed columns are written into a blank
// measurement record, the bands are applied, and a single column is compared. Rows come mostly in
// pairs on either side of a limit, so a changed edge or factor fails a named case. Some rows set
// one column and check another, because ST is derived from T and the Q duration depends on Q. A
// last test covers the wholly blank record.
struct SnapCase {
  const char* what;
  int lead;  ///< 0: the intervals of the whole ECG
  // Column and value pairs; columns not listed stay 0, which counts as input too, as in the Q
  // duration case without a Q.
  std::vector<std::pair<int, double>> set;
  int column;
  double expected;
};

const SnapCase kCases[] = {
    {"R^ of I near below", kLeadI, {{pmR1, 13.5}}, pmR1, 14.5},
    {"R^ of I far below", kLeadI, {{pmR1, 11.0}}, pmR1, 11.0},
    {"R^ of I near above", kLeadI, {{pmR1, 18.5}}, pmR1, 17.5},
    {"R^ of I far above", kLeadI, {{pmR1, 27.0}}, pmR1, 27.0},
    {"R^ of I inside", kLeadI, {{pmR1, 16.0}}, pmR1, 16.0},
    {"Q of I, factor 0.75", kLeadI, {{pmQ, 2.6}}, pmQ, 3.4},
    {"Q of aVR is not in its list", kLeadAVR, {{pmQ, 2.6}}, pmQ, 2.6},
    {"R^ of aVR, factor 0.75", kLeadAVR, {{pmR1, 2.6}}, pmR1, 3.4},
    {"R^ of aVL, factor 0.8 (group 2)", kLeadAVL, {{pmR1, 5.9}}, pmR1, 7.3},
    {"R^ of aVL beyond 0.8 L", kLeadAVL, {{pmR1, 5.8}}, pmR1, 5.8},
    {"P- of aVR near below", kLeadAVR, {{pmPMinus, 1.7}}, pmPMinus, 2.0},
    {"ST of V4 from T- moves to -0.4", kLeadV1 + 3, {{pmTPlus, 0}, {pmTMinus, 1.25}}, pmST, -0.4},
    {"ST of V4 from T+ stays +0.35", kLeadV1 + 3, {{pmTPlus, 1.25}, {pmTMinus, 0}}, pmST, 0.35},
    {"ST of I from T+ 5 is 1.4", kLeadI, {{pmTPlus, 5.0}}, pmST, 1.4},
    {"ST kept when T+ = T-", kLeadI, {{pmST, -1.25}, {pmTPlus, 2}, {pmTMinus, 2}}, pmST, -1.25},
    {"ST of I positive, not a depression", kLeadI, {{pmTPlus, 3.3}}, pmST, 0.28 * 3.3},
    {"ST of aVR from T+ compared as it is", kLeadAVR, {{pmTPlus, 3.3}}, pmST, 1.0},
    {"T+ of aVR near below", kLeadAVR, {{pmTPlus, 3.3}}, pmTPlus, 3.5},
    {"Q duration 0.015 s stays", kLeadII, {{pmQ, 4.0}, {pmQDur, 0.015}}, pmQDur, 0.015},
    {"Q duration 0.020 s within 0.01", kLeadII, {{pmQ, 4.0}, {pmQDur, 0.020}}, pmQDur, 0.028},
    {"Q duration 0.025 s", kLeadII, {{pmQ, 4.0}, {pmQDur, 0.025}}, pmQDur, 0.028},
    {"Q duration 0.037 s within 1.4 H and H + 0.006", kLeadII, {{pmQ, 4.0}, {pmQDur, 0.037}}, pmQDur, 0.032},
    {"Q duration without Q becomes 0", kLeadII, {{pmQDur, 0.03}}, pmQDur, 0.0},
    {"QRS 0.092 s", 0, {{pmQRS, 0.092}}, pmQRS, 0.097},
    {"QT 0.60 s", 0, {{pmQT, 0.60}}, pmQT, 0.552},
    {"QT 0.70 s stays", 0, {{pmQT, 0.70}}, pmQT, 0.70},
    {"PQ 0 of fibrillation stays", 0, {{pmPQ, 0}}, pmPQ, 0.0},
    {"P 0.13 s inside", 0, {{pmPDur, 0.13}}, pmPDur, 0.13},
    {"PQ 0.13 s within 0.03 of L", 0, {{pmPQ, 0.13}}, pmPQ, 0.154},
};

class SnapTable : public testing::TestWithParam<SnapCase> {};

TEST_P(SnapTable, MovesOnlyValuesNearTheBand) {
  const SnapCase& c = GetParam();
  // CurMeas is shared between cases; a T wave left from an earlier one would set the ST of this
  // one.
  Glob().CurMeas = TMeasRec{};
  for (const auto& [col, v] : c.set) Glob().CurMeas.TC[c.lead][col] = v;
  SnapToNominalBands();
  EXPECT_NEAR(Glob().CurMeas.TC[c.lead][c.column], c.expected, 1e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapTable, testing::ValuesIn(kCases));

// Zeros must not be pulled up to a band's lower edge, so the whole record is compared, not one
// column.
TEST(SnapToNominalBands, LeavesAnEmptyRecordEmpty) {
  Glob().CurMeas = TMeasRec{};
  SnapToNominalBands();
  EXPECT_EQ(Glob().CurMeas, TMeasRec{});
}

}  // namespace
}  // namespace veltrum

// The working arrays: the row-to-lead mapping and what each clear routine clears (and leaves).
#include <gtest/gtest.h>

#include "measurement/common/analysis_arrays.h"

namespace veltrum {
namespace {

struct ColumnCase {
  int row, column, leadsPerRow, lead;
};

class LeadOfColumnTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(LeadOfColumnTest, MapsChannelToLead) {
  const ColumnCase c = GetParam();
  EXPECT_EQ(LeadOfColumn(c.row, c.column, c.leadsPerRow), c.lead);
}

// Six channels: row 1 I, II, III, V1, V2, V3; row 2 aVR, aVL, aVF, V4, V5, V6. Twelve: 1..12 in order.
INSTANTIATE_TEST_SUITE_P(Layouts, LeadOfColumnTest,
                         ::testing::Values(ColumnCase{1, 1, 6, 1}, ColumnCase{1, 3, 6, 3}, ColumnCase{1, 4, 6, 7},
                                           ColumnCase{1, 6, 6, 9}, ColumnCase{2, 1, 6, 4}, ColumnCase{2, 3, 6, 6},
                                           ColumnCase{2, 4, 6, 10}, ColumnCase{2, 6, 6, 12},
                                           ColumnCase{1, 1, 12, 1}, ColumnCase{1, 4, 12, 4},
                                           ColumnCase{1, 12, 12, 12}));

TEST(LeadOfColumnTest, SixChannelRowsCoverEveryLeadOnce) {
  CheckedArray<int, 1, 12> seen{};
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 6; ++c) ++seen[LeadOfColumn(r, c, 6)];
  for (int l = 1; l <= 12; ++l) EXPECT_EQ(seen[l], 1) << "lead " << l;
}

TEST(SupportedLeadsPerRowTest, OnlySixAndTwelve) {
  for (int n : {0, 1, 3, 4, 5, 7, 11, 13, 24, 255}) EXPECT_FALSE(SupportedLeadsPerRow(n)) << n;
  EXPECT_TRUE(SupportedLeadsPerRow(6));
  EXPECT_TRUE(SupportedLeadsPerRow(12));
}

// Every table gets a marker; a clear routine must clear its own list and nothing else.
class ClearRoutinesTest : public ::testing::Test {
 protected:
  static constexpr std::int16_t kMark = 77;
  void SetUp() override {
    AnalysisArrays& a = Arrays();
    FillAll(a.RR, kMark);
    FillAll(a.Eks, std::uint8_t{kMark});
    FillAll(a.isk, std::uint8_t{kMark});
    FillAll(a.Qn, kMark);
    FillAll(a.ST, kMark);
    FillAll(a.izl, kMark);
    FillAll(a.uiz, 5.0);
    FillAll(a.Xt, kMark);
    FillAll(a.Porad, std::uint8_t{kMark});
    FillAll(a.RLeadOrder, std::uint8_t{kMark});
    FillAll(a.QrsAmp, kMark);
    FillAll(a.PeakBeat, std::uint8_t{kMark});
    a.Trem.Fill(kMark);
    a.HR0.Fill(kMark);
    a.AtrAmp.Fill(kMark);
    a.Cikl.Fill(kMark);
    a.macss = a.micss = a.R_R = a.Qs00 = kMark;
    a.Op1 = a.Op20 = a.RefWaveOffset = a.AvgOnsetPos = kMark;
    a.trepet = kMark;
    FillAll(a.RowPt6, kMark);
    FillAll(a.RefPts, kMark);
    FillAll(a.C3, 5.0);
    FillAll(a.RecogFail, std::uint8_t{kMark});
    FillAll(a.RowPApexInT, kMark);
    FillAll(a.RowPInTMark, std::uint8_t{kMark});
    FillAll(a.RowPInTLarge, std::uint8_t{kMark});
    FillAll(a.RowCycleOk, std::uint8_t{kMark});
    FillAll(a.PAmpBlocked, kMark);
    FillAll(a.CycRejected, std::uint8_t{kMark});
  }
};

TEST_F(ClearRoutinesTest, Stage1ClearsItsListOnly) {
  ClearStage1Tables();
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.RR[2][0], 0);
  EXPECT_EQ(a.RR[1][40], 0);
  EXPECT_EQ(a.Eks[2][40], 0);
  EXPECT_EQ(a.isk[12][40], 0);
  EXPECT_EQ(a.Qn[12][0], 0);
  EXPECT_EQ(a.ST[1][40], 0);
  EXPECT_EQ(a.izl[6][0], 0);
  EXPECT_EQ(a.uiz[3][0], kMissingReal);
  EXPECT_EQ(a.uiz[12][40], kMissingReal);
  EXPECT_EQ(a.Porad[2][12], 0);
  EXPECT_EQ(a.Cikl[2], 0);
  EXPECT_EQ(a.macss, 1000);
  EXPECT_EQ(a.micss, 0);
  EXPECT_EQ(a.R_R, 0);
  // Not on stage 1's list: the R-peak search's tables and later stages' values.
  EXPECT_EQ(a.QrsAmp[1][1], kMark);
  EXPECT_EQ(a.PeakBeat[1][1], kMark);
  EXPECT_EQ(a.RLeadOrder[1][1], kMark);
  EXPECT_EQ(a.Trem[1], kMark);
  EXPECT_EQ(a.HR0[1], kMark);
  EXPECT_EQ(a.Xt[1][0], kMark);
  EXPECT_EQ(a.Qs00, kMark);
}

TEST_F(ClearRoutinesTest, Stage2ClearsItsListOnly) {
  ClearStage2Tables();
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.Trem[12], 0);
  EXPECT_EQ(a.AtrAmp[1], 0);
  EXPECT_EQ(a.trepet, 0);
  EXPECT_EQ(a.Xt[2][0], 0);
  EXPECT_EQ(a.Xt[1][30], 0);
  EXPECT_EQ(a.RR[1][1], kMark);
  EXPECT_EQ(a.Cikl[1], kMark);
}

TEST_F(ClearRoutinesTest, Stage3StartAndPassClearTheirListsOnly) {
  ClearStage3Tables();
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.Op1, 0);
  EXPECT_EQ(a.Op20, 0);
  EXPECT_EQ(a.RowPt6[2][30], 0);
  EXPECT_EQ(a.RefPts[12][30][20], 0);
  EXPECT_EQ(a.RefWaveOffset, 0);
  EXPECT_EQ(a.AvgOnsetPos, 0);
  EXPECT_EQ(a.C3[1][0][1], 5.0);  // the pass clears C3, not the start
  EXPECT_EQ(a.RowPApexInT[1][1], kMark);
  EXPECT_EQ(a.RowCycleOk[1][1], kMark);
  ClearStage3PassTables();
  EXPECT_EQ(a.C3[12][0][29], 0.0);
  EXPECT_EQ(a.C3[1][30][1], 0.0);
  EXPECT_EQ(a.RecogFail[5][0], 0);
  EXPECT_EQ(a.RowPApexInT[2][30], 0);
  // The hidden-P marks and the acceptance of a cycle are cleared with the hidden P positions.
  EXPECT_EQ(a.RowPInTMark[1][1], 0);
  EXPECT_EQ(a.RowPInTLarge[2][30], 0);
  EXPECT_EQ(a.RowCycleOk[2][30], 0);
  EXPECT_EQ(a.RowCycleOk[1][1], 0);
  // Not on either list: blocked P amplitudes and the cycle selection's rejections.
  EXPECT_EQ(a.PAmpBlocked[1][1], kMark);
  EXPECT_EQ(a.CycRejected[1][1], kMark);
}

}  // namespace
}  // namespace veltrum

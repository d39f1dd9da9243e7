// The candidate scan on small hand-made leads: triangular QRS complexes on a flat base line.
#include <gtest/gtest.h>

#include <vector>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/rpeaks/r_candidate_scan.h"

namespace veltrum {
namespace {

/// A triangular complex: rises `up` samples to `height` at `apex`, falls `down` samples to the base
/// line (plus `shift`, which stays after the complex for `shiftLen` samples).
struct Complex {
  int apex;
  int height = 100;
  int up = 6;
  int down = 8;
  int shift = 0;
  int shiftLen = 2700;
};

void MakeLead(const std::vector<Complex>& cs, int samples = 2500) {
  AnalysisGlobals& g = Glob();
  g.LeadBuf2.Fill(0);
  g.SamplesPerRow = static_cast<std::int16_t>(samples);
  g.RSearchEnd = static_cast<std::int16_t>(samples - 4);
  for (const Complex& c : cs) {
    for (int k = 1; k <= c.up; ++k) {
      const int p = c.apex - c.up + k;
      if (p >= 1) g.LeadBuf2[p] = static_cast<std::int16_t>(c.height * k / c.up);
    }
    for (int k = 1; k <= c.down; ++k) {
      const int p = c.apex + k;
      if (p <= 2700) g.LeadBuf2[p] = static_cast<std::int16_t>(c.height + (c.shift - c.height) * k / c.down);
    }
    for (int p = c.apex + c.down + 1; p <= std::min(2700, c.apex + c.down + c.shiftLen); ++p)
      g.LeadBuf2[p] = static_cast<std::int16_t>(g.LeadBuf2[p] + c.shift);
  }
  Arrays().RTop3 = 0;
  for (int k = 1; k <= 40; ++k) Arrays().isk[1][k] = 0;
}

RScanContext Scan(std::uint8_t mode, std::uint8_t detail = 0) {
  RScanContext ctx;
  ctx.lead = 1;
  ctx.detail = detail;
  ScanRCandidates(mode, ctx);
  return ctx;
}

std::vector<Complex> Train(int first, int spacing, int count, int height = 100) {
  std::vector<Complex> v;
  for (int k = 0; k < count; ++k) v.push_back(Complex{first + k * spacing, height});
  return v;
}

TEST(RCandidateScanTest, FlatLeadYieldsNoCandidate) {
  for (std::uint8_t mode : {std::uint8_t{kScanFull}, std::uint8_t{kScanCoarse}}) {
    MakeLead({});
    EXPECT_EQ(Scan(mode).n, 0) << "mode " << int{mode};
  }
}

TEST(RCandidateScanTest, FullPassDelineatesEveryComplex) {
  const auto train = Train(200, 250, 9);
  MakeLead(train);
  const RScanContext ctx = Scan(kScanFull);
  ASSERT_EQ(ctx.n, 9);
  const AnalysisArrays& a = Arrays();
  for (int k = 1; k <= 9; ++k) {
    const Complex& c = train[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(a.R[1][k], c.apex) << k;
    EXPECT_EQ(a.Q0[1][k], c.apex - c.up) << k;
    EXPECT_EQ(a.S0[1][k], c.apex + c.down) << k;
    EXPECT_EQ(a.RAmp[1][k], c.height) << k;
    EXPECT_EQ(a.QrsAmp[1][k], c.height) << k;
    EXPECT_EQ(a.SAmp[1][k], 0) << k;
    EXPECT_EQ(a.QS1[1][k], a.ST[1][k] - a.Q0[1][k]) << k;
  }
}

struct CapCase {
  std::uint8_t mode;
  int complexes;
  int spacing;
  int expected;
};

class RCandidateCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(RCandidateCapTest, StopsAtTheCap) {
  const CapCase c = GetParam();
  MakeLead(Train(60, c.spacing, c.complexes));
  EXPECT_EQ(Scan(c.mode).n, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Caps, RCandidateCapTest,
                         ::testing::Values(CapCase{kScanCoarse, 12, 200, 7}, CapCase{kScanCoarse, 5, 200, 5},
                                           CapCase{kScanFull, 39, 60, 39}, CapCase{kScanFull, 40, 60, 40},
                                           CapCase{kScanFull, 41, 59, 40}));

// Complexes at the very start and end of the row: the walks look beyond the row, which reads the
// row's first or last sample; every position found lies inside the row.
TEST(RCandidateScanTest, ComplexesAtTheRowEdgesStayInsideTheRow) {
  for (int samples : {2500, 1250, 800}) {
    MakeLead({Complex{8, 120, 6, 10}, Complex{400, 100}, Complex{samples - 30, 120, 6, 10}}, samples);
    const RScanContext ctx = Scan(kScanFull, 1);
    ASSERT_GE(ctx.n, 2) << samples;
    for (int k = 1; k <= ctx.n; ++k) {
      EXPECT_GE(Arrays().Q0[1][k], 1);
      EXPECT_LE(Arrays().ST[1][k], samples);
    }
    EXPECT_EQ(Arrays().R[1][ctx.n], samples - 30) << samples;
  }
}

// A base-line shift across the complex: the end lies far from the onset level.
struct ShiftCase {
  int shift;
  int shiftLen;
  std::uint8_t detail;
  int isk;
};

class RCandidateShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(RCandidateShiftTest, MarksComplexesOnABaseLineShift) {
  const ShiftCase c = GetParam();
  MakeLead({Complex{300, 150, 6, 8, c.shift, c.shiftLen}});
  const RScanContext ctx = Scan(kScanFull, c.detail);
  ASSERT_EQ(ctx.n, 1);
  EXPECT_EQ(Arrays().isk[1][1], c.isk);
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, RCandidateShiftTest,
    ::testing::Values(ShiftCase{0, 2700, 1, 0},       // no shift
                      ShiftCase{120, 2700, 1, 5},     // end 120 above the onset: class 2, marked in detail
                      ShiftCase{120, 2700, 0, 5},     // the level 40 samples outside differs too
                      ShiftCase{120, 20, 0, 0},       // a bump that is gone 40 samples later
                      ShiftCase{120, 20, 1, 5}));     // with detail the class alone marks it

// A second complex within 35 samples of the first one's end and 50 of its R replaces it only when
// its swing exceeds 1.13 times the first one's.
struct CloseCase {
  int secondHeight;
  int apexOfSurvivor;
};

class RCandidateCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(RCandidateCloseTest, ReplacesOnlyALargerSwing) {
  const CloseCase c = GetParam();
  MakeLead({Complex{300, 100, 6, 8}, Complex{340, c.secondHeight, 6, 8}});
  const RScanContext ctx = Scan(kScanFull);
  ASSERT_EQ(ctx.n, 1);
  EXPECT_EQ(Arrays().R[1][1], c.apexOfSurvivor);
}

INSTANTIATE_TEST_SUITE_P(Swings, RCandidateCloseTest,
                         ::testing::Values(CloseCase{105, 300}, CloseCase{112, 300}, CloseCase{115, 340}, CloseCase{130, 340}));

TEST(RCandidateScanTest, GapSearchFillsTheGivenSlotOnly) {
  MakeLead(Train(200, 250, 3));
  AnalysisArrays& a = Arrays();
  a.BeatPos[2] = 450;
  a.R[1][1] = 200;
  a.R[1][3] = 700;
  a.R[1][2] = 0;
  RScanContext ctx;
  ctx.lead = 1;
  ctx.i = 410;
  ctx.n = 1;
  ctx.slot = 2;
  ctx.b = 2;
  Glob().RSearchEnd = 510;
  ScanRCandidates(kScanGap, ctx);
  EXPECT_EQ(ctx.n, 2);
  EXPECT_EQ(a.R[1][2], 450);
  EXPECT_EQ(a.R[1][1], 200);
  EXPECT_EQ(a.R[1][3], 700);
}

}  // namespace
}  // namespace veltrum

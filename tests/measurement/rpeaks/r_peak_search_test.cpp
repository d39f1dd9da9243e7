// The R-peak search of one row on synthetic records with known R positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "measurement/rpeaks/r_peak_search.h"
#include "tests/measurement/analysis_fixture.h"

namespace veltrum {
namespace {

using test::FoundBeats;
using test::TruthR;

/// A beat sits at the reference lead's R apex, or at its S trough where S dominates.
constexpr int kBeatTol = 12;

synth::SynthResult Record(int firstR, int rr, int beats, int channels = 12) {
  synth::SynthOptions o;
  o.FirstR = firstR;
  o.RRList.assign(static_cast<std::size_t>(beats - 1), rr);
  o.Channels = channels;
  o.Noise = 2;
  return test::SynthOrDie(o);
}

void ExpectBeatsAt(const std::vector<int>& truth, int row, int tol) {
  const std::vector<int> found = FoundBeats(row);
  ASSERT_EQ(found.size(), truth.size()) << ::testing::PrintToString(found) << " " << ::testing::PrintToString(truth);
  for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(found[k], truth[k], tol) << "beat " << k + 1;
}

// Each lead's entry k belongs to beat k: its R (when found) lies near the beat.
void ExpectLeadsAligned(int row) {
  const AnalysisArrays& a = Arrays();
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
    const int lead = LeadOfColumn(row, c, Glob().LeadsPerRow);
    ASSERT_EQ(a.PeakCnt[lead], a.Cikl[row]) << "lead " << lead;
    for (int k = 1; k <= a.PeakCnt[lead]; ++k) {
      EXPECT_EQ(a.PeakBeat[lead][k], k) << "lead " << lead;
      if (a.R[lead][k] > 0) {
        EXPECT_LE(std::abs(a.R[lead][k] - a.BeatPos[k]), RMatchTol + RWindow) << "lead " << lead;
      }
    }
  }
}

struct CountCase {
  int firstR, rr, beats;
};

class RPeakCountTest : public ::testing::TestWithParam<CountCase> {};

// 30, 31, 40 and 41 beats: at most 40 are kept, each at its R; the first near the record's start and
// the last near its end are found.
TEST_P(RPeakCountTest, FindsEveryBeatUpToForty) {
  const CountCase c = GetParam();
  const synth::SynthResult s = Record(c.firstR, c.rr, c.beats);
  test::LoadIntoAnalysis(s.Ecg, s.Leads);
  FindRPeaks(1, 1);
  ASSERT_FALSE(Glob().AnalysisFailed);
  std::vector<int> truth = TruthR(s, 1);
  ASSERT_EQ(static_cast<int>(truth.size()), c.beats);
  if (truth.size() > 40) truth.resize(40);
  ExpectBeatsAt(truth, 1, kBeatTol);
  ExpectLeadsAligned(1);
}

INSTANTIATE_TEST_SUITE_P(Counts, RPeakCountTest,
                         ::testing::Values(CountCase{40, 80, 30}, CountCase{40, 78, 31}, CountCase{40, 61, 40},
                                           CountCase{40, 60, 41}, CountCase{15, 200, 12},
                                           CountCase{50, 218, 12}));

TEST(RPeakSearchTest, TwoRowSixChannelRecordFindsTheBeatsOfBothRows) {
  synth::SynthOptions o;
  o.HeartRate = 79;
  o.Channels = 6;
  o.Noise = 2;
  const synth::SynthResult s = test::SynthOrDie(o);
  test::LoadIntoAnalysis(s.Ecg, s.Leads);
  ASSERT_EQ(Glob().LeadsPerRow, 6);
  for (int row = 1; row <= 2; ++row) {
    FindRPeaks(1, row);
    ASSERT_FALSE(Glob().AnalysisFailed) << row;
    ExpectBeatsAt(TruthR(s, row), row, kBeatTol);
    ExpectLeadsAligned(row);
  }
}

// The row's mean interval is rounded half to even: 240.5 -> 240, 241.5 -> 242.
struct MeanCase {
  int rrA, rrB;
  int mean;
};

class RPeakMeanTest : public ::testing::TestWithParam<MeanCase> {};

TEST_P(RPeakMeanTest, MeanIntervalRoundsHalfToEven) {
  const MeanCase c = GetParam();
  synth::SynthOptions o;
  o.FirstR = 100;
  o.RRList = {c.rrA, c.rrB, c.rrA, c.rrB, c.rrA, c.rrB, c.rrA, c.rrB};
  const synth::SynthResult s = test::SynthOrDie(o);
  test::LoadIntoAnalysis(s.Ecg, s.Leads);
  FindRPeaks(0, 1);
  ASSERT_EQ(FoundBeats(1), TruthR(s, 1));
  EXPECT_EQ(Arrays().R_R, c.mean);
}

INSTANTIATE_TEST_SUITE_P(Means, RPeakMeanTest,
                         ::testing::Values(MeanCase{240, 241, 240}, MeanCase{241, 242, 242}, MeanCase{240, 240, 240}));

// Only some leads carry the beats, the others are flat: 12 channels need 3 confirming leads besides
// the reference lead, 6 channels 2.
struct VoteCase {
  int channels;
  int leadsWithBeats;
  bool found;
};

class RPeakVoteTest : public ::testing::TestWithParam<VoteCase> {};

TEST_P(RPeakVoteTest, BeatNeedsEnoughConfirmingLeads) {
  const VoteCase c = GetParam();
  const synth::SynthResult s = Record(100, 200, 12, c.channels);
  tarr ecg = s.Ecg;
  for (int ch = c.leadsWithBeats + 1; ch <= c.channels; ++ch) ecg[LeadOfColumn(1, ch, c.channels)].Fill(0);
  test::LoadIntoAnalysis(ecg, s.Leads);
  FindRPeaks(1, 1);
  ASSERT_FALSE(Glob().AnalysisFailed);
  EXPECT_EQ(Arrays().Cikl[1], c.found ? 12 : 0);
}

INSTANTIATE_TEST_SUITE_P(Votes, RPeakVoteTest,
                         ::testing::Values(VoteCase{12, 3, false}, VoteCase{12, 4, true}, VoteCase{6, 2, false},
                                           VoteCase{6, 3, true}));

TEST(RPeakSearchTest, FlatRowFails) {
  tarr flat{};
  test::LoadIntoAnalysis(flat, Otved::Default(1));
  FindRPeaks(1, 1);
  EXPECT_TRUE(Glob().AnalysisFailed);
}

TEST(RPeakSearchTest, ChannelCountsOtherThanSixAndTwelveAreRefused) {
  const synth::SynthResult s = Record(100, 200, 12);
  for (int lpr : {1, 3, 4, 24}) {
    test::LoadIntoAnalysis(s.Ecg, s.Leads);
    Glob().LeadsPerRow = static_cast<std::uint8_t>(lpr);
    Arrays().Cikl[1] = 7;
    FindRPeaks(1, 1);
    EXPECT_TRUE(Glob().AnalysisFailed) << lpr;
    EXPECT_EQ(Arrays().Cikl[1], 7) << lpr;
  }
}

// Leads ordered by their typical R height or S depth, largest first; of equal leads the later one first.
TEST(RPeakSearchTest, LeadOrderByHeightLaterLeadFirstOnTies) {
  const synth::SynthResult s = Record(100, 200, 12);
  tarr ecg = s.Ecg;
  ecg[11] = ecg[12];  // V5 := V6, two equal leads
  test::LoadIntoAnalysis(ecg, s.Leads);
  FindRPeaks(1, 1);
  const AnalysisArrays& a = Arrays();
  auto height = [&](int lead) { return std::max(a.HR0[lead], a.HS0[lead]); };
  int pos11 = 0, pos12 = 0;
  for (int p = 1; p <= 12; ++p) {
    if (p < 12) {
      EXPECT_GE(height(a.RLeadOrder[1][p]), height(a.RLeadOrder[1][p + 1])) << p;
    }
    if (a.RLeadOrder[1][p] == 11) pos11 = p;
    if (a.RLeadOrder[1][p] == 12) pos12 = p;
  }
  EXPECT_LT(pos12, pos11);
}

// A beat flattened out of one lead: the lead keeps a zero slot with that beat's number, the entries
// after it stay aligned, and nothing is left behind the last entry.
TEST(RPeakSearchTest, BeatMissingInOneLeadLeavesAZeroSlot) {
  const synth::SynthResult s = Record(100, 200, 12);
  const std::vector<int> truth = TruthR(s, 1);
  tarr ecg = s.Ecg;
  const int lead = 8, missing = 5;
  const int r = truth[missing - 1];
  for (int i = r - 60; i <= r + 60; ++i) ecg[lead][i] = ecg[lead][r - 61];
  test::LoadIntoAnalysis(ecg, s.Leads);
  FindRPeaks(1, 1);
  ExpectBeatsAt(truth, 1, kBeatTol);
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.R[lead][missing], 0);
  EXPECT_EQ(a.PeakBeat[lead][missing], missing);
  EXPECT_NEAR(a.R[lead][missing + 1], truth[missing], 3);
  ExpectLeadsAligned(1);
  EXPECT_EQ(a.R[lead][a.PeakCnt[lead] + 1], 0);
}

// A beat too small for the lead's full-pass threshold is found again by the gap search.
TEST(RPeakSearchTest, GapSearchFindsASmallBeat) {
  const synth::SynthResult s = Record(100, 200, 12);
  const std::vector<int> truth = TruthR(s, 1);
  tarr ecg = s.Ecg;
  const int lead = 9, small = 6;
  const int r = truth[small - 1];
  for (int i = r - 90; i <= r + 90; ++i) ecg[lead][i] = static_cast<std::int16_t>(ecg[lead][i] / 5);
  test::LoadIntoAnalysis(ecg, s.Leads);
  FindRPeaks(1, 1);
  ExpectBeatsAt(truth, 1, kBeatTol);
  EXPECT_NEAR(Arrays().R[lead][small], r, 4);
  EXPECT_EQ(Arrays().PeakBeat[lead][small], small);
}

// Candidates only one lead has (here spikes between the beats) are dropped, and their slots are
// cleared behind the lead's last entry.
TEST(RPeakSearchTest, UnconfirmedCandidatesAreRemovedAndTheirSlotsCleared) {
  const synth::SynthResult s = Record(100, 200, 12);
  tarr ecg = s.Ecg;
  const int lead = 2;
  for (int k = 0; k < 5; ++k) {
    const int p = 200 + 200 * k;
    for (int d = 0; d < 6; ++d) ecg[lead][p - d] = static_cast<std::int16_t>(ecg[lead][p - d] + 25 * (6 - d));
    for (int d = 1; d < 8; ++d) ecg[lead][p + d] = static_cast<std::int16_t>(ecg[lead][p + d] + 150 - 20 * d);
  }
  test::LoadIntoAnalysis(ecg, s.Leads);
  FindRPeaks(1, 1);
  ExpectBeatsAt(TruthR(s, 1), 1, kBeatTol);
  ExpectLeadsAligned(1);
  const AnalysisArrays& a = Arrays();
  for (int k = a.PeakCnt[lead] + 1; k <= 40; ++k) {
    EXPECT_EQ(a.R[lead][k], 0) << k;
    EXPECT_EQ(a.PeakBeat[lead][k], 0) << k;
  }
}

}  // namespace
}  // namespace veltrum

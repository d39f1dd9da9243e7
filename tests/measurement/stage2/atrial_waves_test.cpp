// The atrial-wave search: flutter waves of synthetic records give their atrial rate, clean sinus
// records give nothing; on hand-made leads the blanking of the QRS spans, the local-extremum walks
// over blanks, the consensus of the wave tables and the polar foot at the lead's first samples.
#include <gtest/gtest.h>

#include <cstdlib>

#include "measurement/stage2/atrial_waves.h"
#include "tests/measurement/cycle_fixture.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

// ---- Whole records.

using AtrialRecordTest = test::StageRunTest;

struct FlutterCase {
  int period;  // samples per flutter wave
  int ratio;   // N:1 conduction
};

class FlutterRateTest : public AtrialRecordTest, public ::testing::WithParamInterface<FlutterCase> {};

// The rate follows the search with the largest typical amplitude, and that search's typical spacing is
// one wave's own (a consensus, not a mean): where the T wave bends some spacings, a seed can land beside
// the flutter rate. Most seeds (flutter phases against the QRS) give it within 10 %.
TEST_P(FlutterRateTest, FlutterWavesGiveTheAtrialRate) {
  const FlutterCase c = GetParam();
  const int rate = 15000 / c.period;
  int near = 0;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    synth::SynthOptions o;
    o.Flutter = true;
    o.FlutterPeriod = c.period;
    o.FlutterRatio = c.ratio;
    o.Seed = seed;
    RunStages12(test::SynthOrDie(o));
    const AnalysisArrays& a = Arrays();
    if (std::abs(a.AtrialRate - rate) <= rate / 10) ++near;
    if (a.AtrialRate == 0) continue;
    EXPECT_GE(a.trepet, a.trep_s) << "seed " << seed;
    int leads = 0;
    for (int l = 1; l <= 12; ++l) leads += a.AtrAmp[l] > 0;
    EXPECT_GE(leads, 1) << "seed " << seed;
  }
  EXPECT_GE(near, 6) << "period " << c.period;
}

INSTANTIATE_TEST_SUITE_P(Periods, FlutterRateTest, ::testing::Values(FlutterCase{60, 4}, FlutterCase{50, 4}));

struct SinusCase {
  double rate;
  int channels;
  double noise;
  double uScale;
};

class SinusAtrialTest : public AtrialRecordTest, public ::testing::WithParamInterface<SinusCase> {};

TEST_P(SinusAtrialTest, SinusRecordAcceptsNoAtrialWaves) {
  const SinusCase c = GetParam();
  synth::SynthOptions o;
  o.HeartRate = c.rate;
  o.Channels = c.channels;
  o.Noise = c.noise;
  o.UScale = c.uScale;
  RunStages12(test::SynthOrDie(o));
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.trepet, 0);
  EXPECT_EQ(a.trep_s, 0);
  EXPECT_EQ(a.trep_p, 0);
  EXPECT_EQ(a.AtrialRate, 0);
  for (int l = 1; l <= 12; ++l) EXPECT_EQ(a.AtrAmp[l], 0) << "lead " << l;
}

INSTANTIATE_TEST_SUITE_P(Records, SinusAtrialTest,
                         ::testing::Values(SinusCase{50, 12, 0, 1}, SinusCase{75, 12, 0, 1}, SinusCase{100, 12, 0, 1},
                                           SinusCase{75, 6, 0, 1}, SinusCase{75, 12, 0, 0}, SinusCase{50, 12, 2, 1},
                                           SinusCase{100, 12, 2, 1}));

// ---- Hand-made leads.

class AtrialLeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetCycleState(12);
    Arrays().Trem.Fill(0);
    buf_.Fill(0);
  }
  LeadBuffer& buf_ = Glob().LeadBuf;
  AtrialWaveState& w_ = AtrialState();
};

TEST_F(AtrialLeadTest, TroughWalkTakesTheLaterOfEqualSamplesAndStops10Above) {
  test::Draw(buf_, {{1, 0}, {100, 20}, {110, 0}, {112, 0}, {116, 12}, {2700, 12}});
  EXPECT_EQ(NextLocalMin(100), 112);
  EXPECT_EQ(w_.BlankInTrough, 0);
  EXPECT_EQ(NextLocalMax(112), 116);
}

TEST_F(AtrialLeadTest, TroughWalkPassesABlankOnlyForADeeperTrough) {
  test::Draw(buf_, {{1, 0}, {100, 20}, {110, 0}, {2700, 0}});
  for (int i = 111; i <= 130; ++i) buf_[i] = kBlankSample;
  for (int i = 131; i <= 160; ++i) buf_[i] = -5;  // 5 lower 21 samples on: 0.24 per sample
  EXPECT_EQ(NextLocalMin(100), 110);
  EXPECT_EQ(w_.BlankInTrough, 130);
  test::Draw(buf_, {{1, 0}, {100, 20}, {110, 0}, {131, -15}, {140, 0}, {2700, 0}});  // 0.71 per sample
  for (int i = 111; i <= 130; ++i) buf_[i] = kBlankSample;
  EXPECT_EQ(NextLocalMin(100), 131);
}

TEST_F(AtrialLeadTest, PeakWalkReportsTheBlankBeforeThePeak) {
  test::Draw(buf_, {{1, 0}, {100, 0}, {140, 30}, {150, 0}, {2700, 0}});
  for (int i = 105; i <= 115; ++i) buf_[i] = kBlankSample;
  EXPECT_EQ(NextLocalMax(100), 140);
  EXPECT_EQ(w_.BlankBeforePeak, 115);
  EXPECT_EQ(NextLocalMax(120), 140);
  EXPECT_EQ(w_.BlankBeforePeak, 0);
}

TEST_F(AtrialLeadTest, ConsensusTakesTheValueMostOthersAgreeWith) {
  WaveTable v{};
  const int values[] = {50, 52, 49, 70, 51, 30, 71, 50};
  for (int j = 1; j <= 8; ++j) {
    v[j] = static_cast<std::int16_t>(values[j - 1]);
    w_.WaveDist[j] = 50;
    w_.WaveGapBefore[j] = w_.WaveGapAfter[j] = 0;
  }
  EXPECT_EQ(ConsensusValue(v, 0, 2, 5, 90, 30, 8), 1);   // 50 agrees with 49, 51 and 50 within 2
  w_.WaveGapBefore[1] = w_.WaveGapBefore[8] = 200;  // blanks before waves 1 and 8
  EXPECT_EQ(ConsensusValue(v, 1, 2, 5, 90, 30, 8), 2);   // waves with a blank take no part
  EXPECT_EQ(ConsensusValue(v, 2, 2, 5, 90, 30, 8), 1);   // 2: only a blank after excludes
  EXPECT_EQ(ConsensusValue(v, 4, 2, 5, 60, 30, 8), 1);   // 4: the values must lie in the range
  EXPECT_EQ(ConsensusValue(v, 1, 1, 1, 90, 30, 8), 0);   // no two equal values among 2..7
  w_.WaveDist[2] = w_.WaveDist[3] = w_.WaveDist[5] = w_.WaveDist[8] = 95;  // too far apart
  EXPECT_EQ(ConsensusValue(v, 0, 2, 5, 90, 30, 8), 4);   // 70 and 71 agree
}

// The QRS spans of the last examined lead (V6 of the second row of a six-channel recording).
TEST_F(AtrialLeadTest, QrsSpansAreBlankedInTheLeadCopy) {
  test::ResetCycleState(6);
  AnalysisArrays& a = Arrays();
  LeadBuffer& x = Glob().AnalysisECG[kLeadV6];
  test::Draw(x, {{1, 0}, {96, 0}, {98, 4}, {100, 0}, {106, 60}, {112, -10}, {120, 0},
                 {498, 0}, {505, 40}, {508, -20}, {515, 30}, {520, 0}, {2700, 0}});
  a.Cikl[2] = 3;
  a.X6[2][1] = 98, a.X6[2][2] = 295, a.X6[2][3] = 498;
  // Cycle 1: the onset on a slow slope before the upstroke; the end on a slow return from S.
  a.Qn[kLeadV6][1] = 98, a.Q0[kLeadV6][1] = 100, a.R[kLeadV6][1] = 106, a.S0[kLeadV6][1] = 112, a.ST[kLeadV6][1] = 120;
  // Cycle 2: no R in V6; lead I (first in the order, but of the other row) is passed over for aVL.
  a.RLeadOrder[2][1] = kLeadI, a.RLeadOrder[2][2] = kLeadAVL;
  a.R[kLeadI][2] = 300, a.Qn[kLeadI][2] = 280, a.ST[kLeadI][2] = 340;
  a.R[kLeadAVL][2] = 300, a.Qn[kLeadAVL][2] = 295, a.ST[kLeadAVL][2] = 330;
  // Cycle 3: no onset (taken from Q0) and no S1 (taken from S0); an r' at the QRS end itself.
  a.Q0[kLeadV6][3] = 498, a.R[kLeadV6][3] = 505, a.S0[kLeadV6][3] = 508, a.R2[kLeadV6][3] = 515, a.ST[kLeadV6][3] = 515;
  DetectAtrialWaves(2);
  const LeadBuffer& b = Glob().LeadBuf;
  auto blanked = [](int i) { return (i >= 100 && i <= 112) || (i >= 295 && i <= 330) || (i >= 498 && i <= 515); };
  for (int i = 1; i <= 2500; ++i) ASSERT_EQ(b[i], blanked(i) ? kBlankSample : x[i]) << i;
  for (int i = 2501; i <= 2700; ++i) ASSERT_EQ(b[i], kBlankSample) << i;
  EXPECT_EQ(a.Qn[kLeadV6][3], 498);
  EXPECT_EQ(a.S1[kLeadV6][3], 508);
}

// A sharp peak at the lead's start on a plateau reaching back to sample 1: the foot search would read
// before the first sample, so the peak has no foot and is no wave.
TEST_F(AtrialLeadTest, PolarFootNeverReadsBeforeTheFirstSample) {
  for (int i = 1; i <= 25; ++i) buf_[i] = 17;
  buf_[26] = 20;
  buf_[27] = buf_[28] = buf_[29] = 19;
  buf_[30] = 20;
  Arrays().Cikl[1] = 1;
  Glob().WorkSign = 1;
  CollectFlutterWavesPolar(1, kLeadII);
  EXPECT_EQ(w_.WaveCount, 0);
  buf_[1] = buf_[2] = buf_[3] = 0;  // with a foot inside the lead the same peak is a wave
  CollectFlutterWavesPolar(1, kLeadII);
  EXPECT_EQ(w_.WaveCount, 1);
  EXPECT_EQ(w_.WavePeak[1], 26);
}

}  // namespace
}  // namespace veltrum

// Synthetic beats through the preparation, stage 1 and the left-side recognisers (the chain harness):
// P onset, apex and end, QRS onset and R apex of every measured cycle against the generator's truth.
#include <gtest/gtest.h>

#include <string>

#include "tests/measurement/stage3/recognition_chain.h"

namespace veltrum {
namespace {

struct ChainCase {
  std::string name;
  double rate;
  int channels;
};

class RecognitionChainTest : public ::testing::TestWithParam<ChainCase> {};

// Outside the QRS Sig holds one value per 5 samples, so P points lie within one block of the truth;
// the QRS onset and the R apex are found at full rate.
TEST_P(RecognitionChainTest, LeftSideMatchesTheTruth) {
  const ChainCase& c = GetParam();
  synth::SynthOptions o;
  o.HeartRate = c.rate;
  o.Channels = c.channels;
  test::RecognitionChain chain(o);
  ASSERT_TRUE(chain.Ok());
  const AnalysisArrays& a = Arrays();
  int measured = 0;
  for (int row = 1; row <= Glob().RowCount; ++row) {
    for (int k = 2; k <= a.Cikl[row]; ++k) {
      if (!chain.TEndFound(row, k)) continue;
      const synth::TruthBeat* t = chain.Truth(row, k);
      ASSERT_NE(t, nullptr) << "row " << row << " cycle " << k;
      for (int lead : {2, 8, 10, 12}) {  // II, V2, V4, V6
        bool inRow = false;
        for (int col = 1; col <= Glob().LeadsPerRow; ++col) inRow = inRow || LeadOfColumn(row, col, Glob().LeadsPerRow) == lead;
        if (!inRow) continue;
        chain.RecognizeLeft(row, lead, k);
        const std::string where = LeadNames()[lead].Str() + " cycle " + std::to_string(k);
        ASSERT_EQ(a.RecogFail[lead][k], 0) << where;
        const auto& pts = a.RefPts[lead][k];
        EXPECT_NEAR(pts[1], t->P.On, 3) << where;
        EXPECT_NEAR(pts[4], t->P.Peak, 3) << where;
        EXPECT_NEAR(pts[5], t->P.Off, 6) << where;
        EXPECT_NEAR(pts[6], t->Qrs.On, 3) << where;
        EXPECT_NEAR(pts[9], t->R, 1) << where;
        EXPECT_EQ(a.P3[lead][k][1], 2) << where;  // positive P
        EXPECT_EQ(a.P3[lead][k][3], 2) << where;  // R present
        EXPECT_NEAR(a.C3[lead][k][25], (t->Qrs.On - t->P.On) / 250.0, 0.016) << where;  // PQ within 4 samples
        EXPECT_NEAR(a.C3[lead][k][1], t->Amps[lead].P / 10, 0.3) << where;             // P+ in 0.1 mV
        ++measured;
      }
    }
  }
  EXPECT_GT(measured, 20);
}

INSTANTIATE_TEST_SUITE_P(Sinus, RecognitionChainTest,
                         ::testing::Values(ChainCase{"Rate75", 75, 12}, ChainCase{"Rate50", 50, 12},
                                           ChainCase{"Rate75SixChannels", 75, 6}),
                         [](const auto& p) { return p.param.name; });

// 2:1 block at a slow ventricular rate: the P wave between two conducted beats is recorded as blocked.
TEST(RecognitionChainBlockTest, BlockedPWaveOfEachCycle) {
  synth::SynthOptions o;
  o.HeartRate = 40;
  o.Block21 = true;
  test::RecognitionChain chain(o);
  ASSERT_TRUE(chain.Ok());
  const AnalysisArrays& a = Arrays();
  int blocked = 0;
  for (int k = 2; k <= a.Cikl[1]; ++k) {
    if (!chain.TEndFound(1, k)) continue;
    chain.RecognizeLeft(1, 2, k);
    ASSERT_EQ(a.RecogFail[2][k], 0) << k;
    const synth::TruthBeat* t = chain.Truth(1, k);
    ASSERT_NE(t, nullptr);
    int truthBlocked = 0;  // the blocked P before this beat
    for (const auto& b : chain.Synth().Truth.Beats)
      if (b.R == 0 && b.P.Peak < t->R && b.P.Peak > t->R - 375) truthBlocked = b.P.Peak;
    ASSERT_NE(truthBlocked, 0) << k;
    EXPECT_EQ(a.P3[2][k][9], 1) << k;
    EXPECT_NEAR(a.PPosBlocked[2][k], truthBlocked, 3) << k;
    EXPECT_NEAR(a.RefPts[2][k][4], t->P.Peak, 3) << k;
    ++blocked;
  }
  EXPECT_GE(blocked, 4);
}

}  // namespace
}  // namespace veltrum

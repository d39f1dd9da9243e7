// The shortest ECG worth a slot (kMinStoredSamples, archive/shortest_ecg.h), as measured: a synthesized
// sinus rhythm at a constant rate, cut after its first N samples and padded with its last sample as a
// short delivery of the cardio module is stored, then prepared and analysed as the driver does. An ECG
// "gives a finding" when the analysis does not refuse it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/shortest_ecg.h"
#include "interpretation/analysis/analysis_run.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

// The slowest rate the analysis gives a finding at wherever the beats fall: RR of 608 samples (2.43 s,
// 24.7 per minute). At 610 the V6 complexes of most positions are no longer recognised.
constexpr int kSlowestRR = 608;
// The earliest R the R-peak search finds: its scan starts at sample 20 and looks 5 samples ahead.
constexpr int kEarliestR = 16;

class ShortestEcg : public test::StageRunTest {
 protected:
  // The rhythm at RR `rr` samples with its first R at sample `firstR`, ten seconds long.
  static tarr Rhythm(int rr, int firstR) {
    synth::SynthOptions o;
    o.FirstR = firstR;
    o.RRList = std::vector<int>(30, rr);
    o.Seed = 3;
    const synth::SynthResult s = synth::Synthesize(o);
    EXPECT_EQ(s.Error, "") << rr << "/" << firstR;
    return s.Ecg;
  }
  // Whether the first `samples` of the ECG, stored as a short delivery, give a finding.
  bool GivesAFinding(const tarr& full, int samples) {
    tarr t = full;
    for (int l = 1; l <= 12; ++l)
      for (int i = samples + 1; i <= ECGLen; ++i) t[l][i] = full[l][samples];
    Prepare(t, 12);
    if (Glob().AnalysisFailed) return false;
    RunAnalysisIn(dir_);
    Glob().ZaklFile.Close();
    return !Glob().AnalysisFailed;
  }
};

// Whole ten-second ECGs: from 100 per minute down to the slowest rate every position of the first R
// (every 4th sample over one cycle) gives a finding; just slower, some do not.
TEST_F(ShortestEcg, SlowestRateAcceptedWhereverTheBeatsFall) {
  for (int rr : {150, 300, 450, 600, kSlowestRR}) {
    std::vector<int> refused;
    for (int first = 20; first < rr + 20; first += 4)
      if (!GivesAFinding(Rhythm(rr, first), ECGLen)) refused.push_back(first);
    EXPECT_EQ(refused, std::vector<int>{}) << "RR " << rr;
  }
  EXPECT_FALSE(GivesAFinding(Rhythm(kSlowestRR + 2, 40), ECGLen));
}

// At the slowest rate the shortest ECG giving a finding holds two cycles from the earliest R the search
// finds and 4 samples past the third R (16 + 2 × 608 + 4 = kMinStoredSamples). One sample less gives
// none wherever the first R lies.
TEST_F(ShortestEcg, TwoCyclesAtTheSlowestRate) {
  EXPECT_TRUE(GivesAFinding(Rhythm(kSlowestRR, kEarliestR), kMinStoredSamples));
  std::vector<int> accepted;
  for (int first = 1; first <= kSlowestRR + kEarliestR; ++first)
    if (GivesAFinding(Rhythm(kSlowestRR, first), kMinStoredSamples - 1)) accepted.push_back(first);
  EXPECT_EQ(accepted, std::vector<int>{});
}

}  // namespace
}  // namespace veltrum

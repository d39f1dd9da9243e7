// The four P-wave procedures in their order on synthetic sinus records, with the stage-3 tables
// filled from the records' truth (row points and lead values as a faithful delineation would give
// them): the reference PQ, the P duration and the rebuilt complexes must be the record's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_waves.h"
#include "interpretation/analysis/pq_reference.h"
#include "measurement/common/analysis_arrays.h"
#include "tests/interpretation/analysis/p_wave_fixture.h"
#include "simulation/synthesize.h"

namespace veltrum {
namespace {

constexpr int kAvgOnset = 60;  // QRS onset inside the averaged complex

std::vector<synth::TruthBeat> Conducted(const synth::SynthResult& s) {
  std::vector<synth::TruthBeat> v;
  for (const auto& b : s.Truth.Beats)
    if (b.Kind != synth::BeatKind::kBlockedP && b.Row == 1) v.push_back(b);
  return v;
}

// The stage-3 tables of a 12-channel record as its truth gives them.
void LoadTruthAsStage3(const synth::SynthResult& s) {
  const auto beats = Conducted(s);
  const int n = std::min<int>(static_cast<int>(beats.size()), 30);
  test::ResetPWaveFixture(12, n);
  AnalysisArrays& a = Arrays();
  Glob().AnalysisECG = s.Ecg;
  a.R_R = static_cast<std::int16_t>(s.Truth.NominalRR);
  a.RefLead[1] = kLeadII;
  a.RefLeadPoint[1] = 6;
  a.AvgOnsetPos = kAvgOnset;
  for (int k = 1; k <= n; ++k) {
    const synth::TruthBeat& b = beats[static_cast<std::size_t>(k - 1)];
    a.RR[1][k] = static_cast<std::int16_t>(k < n ? beats[static_cast<std::size_t>(k)].R - b.R : s.Truth.NominalRR);
    a.RowPt6[1][k] = static_cast<std::int16_t>(b.Qrs.On);
    a.RowPt1[1][k] = static_cast<std::int16_t>(b.P.Present ? b.P.On : 0);
    a.RowPt5[1][k] = static_cast<std::int16_t>(b.P.Present ? b.P.Off : 0);
    a.RowPt18[1][k] = static_cast<std::int16_t>(b.T.Off);
    for (int l = 1; l <= 12; ++l) {
      const double amp = b.P.Present ? b.Amps[l].P / 10 : 0;
      test::SetLeadP(l, k, std::max(amp, 0.0), std::max(-amp, 0.0), b.P.Present ? b.P.Off - b.P.On : 0,
                     b.P.Present ? b.Qrs.On - b.P.On : 0);
      a.RefPts[l][k][6] = static_cast<std::int16_t>(b.Qrs.On);
    }
  }
}

void RunPWaveProcedures() {
  AnalysePWaves();
  ASSERT_FALSE(Glob().AnalysisFailed);
  MeasurePQPerCycle();
  AverageSelectedP();
  FindBestPLead();
}

TEST(PWavesOnSynthetic, ReferencePQAndPDurationAreTheRecordsOwn) {
  for (double pr : {120.0, 160.0, 200.0, 240.0})
    for (double pMs : {80.0, 100.0, 120.0}) {
      synth::SynthOptions o;
      o.PRMs = pr;
      o.PMs = pMs;
      const synth::SynthResult s = synth::Synthesize(o);
      ASSERT_EQ(s.Error, "");
      LoadTruthAsStage3(s);
      RunPWaveProcedures();
      SCOPED_TRACE(testing::Message() << "PR " << pr << " ms, P " << pMs << " ms");
      const synth::TruthBeat b = Conducted(s)[2];
      EXPECT_NEAR(250 * PWaves().RefPQ, b.Qrs.On - b.P.On, 1);
      EXPECT_NEAR(250 * PWaves().PWaveDur, b.P.Off - b.P.On, 1);
      // The complex of lead II rebuilt from four cycles, its P apex where the window puts it.
      EXPECT_EQ(PWaves().LeadPCycles[kLeadII], 4);
      const int apex = b.P.Peak - (b.Qrs.On - kAvgOnset);
      EXPECT_NEAR(Arrays().AvgCplx[kLeadII][apex], b.Amps[kLeadII].P, 1);
      EXPECT_GT(PWaves().PPMean, 0);
      EXPECT_EQ(PWaves().PPMean, s.Truth.NominalRR);
    }
}

TEST(PWavesOnSynthetic, BeatsWithAnotherPRorPFormStandApart) {
  synth::SynthOptions o;
  o.PRListMs = {160, 160, 160, 160, 240};                  // beat 5 conducts slowly
  o.PShapes = {synth::PShape::kTable, synth::PShape::kTable, synth::PShape::kAbsent, synth::PShape::kTable,
               synth::PShape::kTable, synth::PShape::kTable, synth::PShape::kNegative};  // beat 3 without P
  const synth::SynthResult s = synth::Synthesize(o);
  ASSERT_EQ(s.Error, "");
  LoadTruthAsStage3(s);
  RunPWaveProcedures();
  const PWaveState& p = PWaves();
  EXPECT_DOUBLE_EQ(p.RefPQ, 0.16);
  EXPECT_DOUBLE_EQ(p.CyclePQ[1][5], 0.24);
  EXPECT_EQ(p.PCycleUsed[1][3], 0);
  EXPECT_EQ(p.CyclePQ[1][3], 0.0);
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_NE(p.ChosenPCycles[1][slot], 3);
    EXPECT_NE(p.ChosenPCycles[1][slot], 5);
  }
  // Lead II keeps the upright P of the other beats; the inverted one is unlike its reference.
  EXPECT_NEAR(Glob().CurMeas.TC[kLeadII][pmPPlus], 1.5, 1e-9);
  EXPECT_EQ(Glob().CurMeas.TC[kLeadII][pmPMinus], 0.0);
}

}  // namespace
}  // namespace veltrum

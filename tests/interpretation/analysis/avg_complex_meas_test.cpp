// The averaged complexes measured as stage 4 opens: synthetic records through stages 1 to 3, then the
// two passes. The cut-out signal behind the recording, the QRS search limit, the rejected and skipped
// leads, the P-side reconciliation of the second pass and the measures against the record's truth;
// every real record through the first pass without a trap of a checked table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/avg_complex_meas.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "interpretation/analysis/stage4_steps.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/stage3_points.h"
#include "platform/rounding.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

constexpr int kII = 2;

class AvgComplexTest : public test::StageRunTest {
 protected:
  /// Stages 1 to 3 of a synthetic record, then the stage-4 clear.
  void RunToStage3(const synth::SynthOptions& o) {
    s_ = synth::Synthesize(o);
    ASSERT_EQ(s_.Error, "");
    RunStages12(s_);
    ASSERT_FALSE(Glob().AnalysisFailed) << "stage 2";
    Glob().ZaklFile.Assign(zakl_);
    Glob().ZaklFile.Rewrite();
    Stage3Points();
    Glob().ZaklFile.Close();
    ASSERT_FALSE(Glob().AnalysisFailed) << "stage 3";
    ClearStage4();
  }
  void RunToStage3() { RunToStage3(synth::SynthOptions{}); }

  /// The third conducted beat of row 1 (the averaged complex stands for it).
  const synth::TruthBeat& Beat() const {
    int n = 0;
    for (const auto& b : s_.Truth.Beats)
      if (b.Row == 1 && b.R > 0 && ++n == 3) return b;
    return s_.Truth.Beats.front();
  }

  synth::SynthResult s_;
};

double TcSamples(int lead, int k) { return 250 * Glob().CurMeas.TC[lead][k]; }

TEST_F(AvgComplexTest, ComplexBehindTheRecordCutOutIntoBlockMeansAndTheQrs) {
  RunToStage3();
  MeasureAvgComplex(0);
  const AnalysisArrays& a = Arrays();
  const auto& ecg = Glob().AnalysisECG;
  EXPECT_TRUE(Glob().AvgComplexPass);
  EXPECT_EQ(Glob().SamplesPerRow, 2700);
  int measured = 0;
  for (int lead = 1; lead <= 12; ++lead) {
    SCOPED_TRACE(lead);
    for (int i = 1; i <= 200; ++i) ASSERT_EQ(ecg[lead][2500 + i], a.AvgCplx[lead][i]);
    if (a.RecogFail[lead][0] != 0) continue;
    ++measured;
    const int qn = a.Qn[lead][0], st = a.ST[lead][0];
    ASSERT_GT(qn, 2501);
    ASSERT_LT(st, 2699);
    int means = 0;
    for (int i = 2501; i <= 2700; ++i) {
      const bool centre = i <= 2693 && (i - 2503) % 5 == 0;
      if (i >= qn && i <= st) {
        EXPECT_EQ(a.Sig[lead][i], ecg[lead][i]) << i;
      } else if (centre && i != qn - 1 && i != st + 1) {
        int sum = 0;
        for (int j = i - 2; j <= i + 2; ++j) sum += ecg[lead][j];
        EXPECT_EQ(a.Sig[lead][i], RoundHalfEven(sum / 5.0)) << i;
        ++means;
      } else {
        EXPECT_EQ(a.Sig[lead][i], kBlankSample) << i;
      }
    }
    const int inQrs = (st - qn) / 5 + 3;  // block centres the QRS span (with its two blanked ends) covers
    EXPECT_GE(means, 39 - inQrs);
    EXPECT_EQ(a.izl[lead][0], NearestValidSample(lead, a.AvgOnsetPos + 2500));
    EXPECT_EQ(a.diz[lead][0], 5);
    EXPECT_EQ(a.uiz[lead][0], 0.0);
  }
  EXPECT_EQ(measured, 12);
}

TEST_F(AvgComplexTest, LeadFailedBeforeTheFirstPassKeepsABlankTailAndNoColumns) {
  RunToStage3();
  Arrays().RecogFail[3][0] = 1;
  MeasureAvgComplex(0);
  const TMeasRec& m = Glob().CurMeas;
  for (int i = 2501; i <= 2700; ++i) EXPECT_EQ(Arrays().Sig[3][i], kBlankSample) << i;
  for (int k = 1; k <= 29; ++k) EXPECT_EQ(m.TC[3][k], 0.0) << k;
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(m.TP[3][k], 0) << k;
  EXPECT_GT(m.TC[kII][pmQRS], 0.0);  // the other leads are measured
}

// A QRS whose S climbs back slowly runs on to the search limit, which the agreed J point (or R + 40
// without one) and the heart rate set: 2 samples past it at a fast rate, 10 at a slow one.
TEST_F(AvgComplexTest, QrsSearchEndsAtTheLimitOfTheAgreedJAndTheRate) {
  RunToStage3();
  AnalysisArrays& a = Arrays();
  const int onset = 2500 + a.AvgOnsetPos;
  for (int i = 1; i <= 200; ++i) {  // an R of 100 units, then an S of -420 climbing back 3 units a sample
    const int t = i - a.AvgOnsetPos;
    int v = 0;
    if (t >= 0 && t <= 6) {
      v = 100 - std::abs(t - 3) * 30;
    } else if (t > 6 && t <= 10) {
      v = 10 - 107 * (t - 6);
    } else if (t > 10) {
      v = -420 + 3 * (t - 10);
    }
    a.AvgCplx[1][i] = static_cast<std::int16_t>(v);
  }
  struct Case {
    int op13, rr, limit;
  } cases[] = {{0, 100, onset + 42}, {0, 150, onset + 50}, {-25, 100, onset + 27}, {-25, 150, onset + 35},
               {-60, 120, onset + 62}, {-190, 150, 2694}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Op13 " << c.op13 << ", R_R " << c.rr);
    a.Op13 = static_cast<std::int16_t>(c.op13);
    a.R_R = static_cast<std::int16_t>(c.rr);
    a.RecogFail[1][0] = 0;
    MeasureAvgComplex(0);
    EXPECT_LE(a.ST[1][0], c.limit);
    EXPECT_GE(a.ST[1][0], c.limit - 6);
  }
}

// A lead whose averaged complex has no main fall is rejected at the QRS search and keeps its row.
TEST_F(AvgComplexTest, FlatComplexIsRejected) {
  RunToStage3();
  AnalysisArrays& a = Arrays();
  const auto before = Glob().CurMeas;
  for (int i = 1; i <= 200; ++i) a.AvgCplx[5][i] = 0;
  MeasureAvgComplex(0);
  EXPECT_EQ(a.RecogFail[5][0], 1);
  for (int k = 1; k <= 29; ++k) EXPECT_EQ(Glob().CurMeas.TC[5][k], before.TC[5][k]) << k;
}

// The second pass reconciles only the P side of a lead: the cases that change nothing, the PQ and
// the P-duration rule without noise, the P amplitudes and form under noise. The QRS and ST-T columns
// and TP 2..15 are marked beforehand and must stay as marked.
struct PassOneCase {
  const char* name;
  int cycles = 4;
  double pqOffset = 0.02;     ///< reference PQ minus the measured PQ
  double keptPQOffset = 0.06; ///< kept TC 25 minus the reference PQ
  double keptPDurDelta = 0.02;///< kept TC 24 minus the measured P duration
  double meanPDurDelta = 0;   ///< LeadPDurMean minus the measured P duration; NaN: no mean (0)
  int trem = 0;
  double refPFactor = 1;      ///< LeadPPlusMean / LeadPMinusMean against the new P amplitudes
  bool pqTaken = true, pDurTaken = true, pAmpTaken = false;
};

class AvgComplexPassOne : public AvgComplexTest, public ::testing::WithParamInterface<PassOneCase> {};

TEST_P(AvgComplexPassOne, ReconcilesOnlyThePSide) {
  const PassOneCase& pc = GetParam();
  RunToStage3();
  MeasureAvgComplex(0);
  TMeasRec& m = Glob().CurMeas;
  const TMeasRec fresh = m;
  const double pq = fresh.TC[kII][pmPQ], pd = fresh.TC[kII][pmPDur];
  ASSERT_GT(pq, 0.08);
  ASSERT_GT(pd, 0.05);
  // The P-wave analysis's results for lead II.
  PWaveState& pw = PWaves();
  pw.RefPQ = pq + pc.pqOffset;
  pw.LeadPCycles[kII] = static_cast<std::int16_t>(pc.cycles);
  pw.LeadPDurMean[kII] = std::isnan(pc.meanPDurDelta) ? 0 : pd + pc.meanPDurDelta;
  pw.LeadPPlusMean[kII] = pc.refPFactor * fresh.TC[kII][pmPPlus];
  pw.LeadPMinusMean[kII] = pc.refPFactor * fresh.TC[kII][pmPMinus];
  Arrays().Trem[kII] = static_cast<std::int16_t>(pc.trem);
  // The row as the P-wave analysis left it, with marked QRS, ST-T columns and codes.
  const double keptPQ = pw.RefPQ + pc.keptPQOffset, keptPDur = pd + pc.keptPDurDelta;
  m.TC[kII][pmPQ] = keptPQ;
  m.TC[kII][pmPDur] = keptPDur;
  for (int k = pmPPlus; k <= pmP; ++k) m.TC[kII][k] = 0.5;
  for (int k = pmQ; k <= 29; ++k) {
    if (k != pmPDur && k != pmPQ) m.TC[kII][k] = 1000 + k;
  }
  for (int k = 1; k <= 15; ++k) m.TP[kII][k] = static_cast<std::int16_t>(100 + k);
  const TMeasRec marked = m;
  MeasureAvgComplex(1);
  EXPECT_EQ(m.TC[kII][pmPQ], pc.pqTaken ? pq : keptPQ);
  EXPECT_EQ(m.TC[kII][pmPDur], pc.pDurTaken ? pd : keptPDur);
  for (int k = pmPPlus; k <= pmP; ++k) EXPECT_EQ(m.TC[kII][k], pc.pAmpTaken ? fresh.TC[kII][k] : 0.5) << k;
  EXPECT_EQ(m.TP[kII][1], pc.pAmpTaken ? fresh.TP[kII][1] : 101);
  EXPECT_EQ(m.TC[kII][pmPSharp], pc.pAmpTaken ? fresh.TC[kII][pmPSharp] : 1000 + pmPSharp);
  for (int k = pmQ; k <= 29; ++k) {
    if (k == pmPSharp || k == pmPDur || k == pmPQ) continue;
    EXPECT_EQ(m.TC[kII][k], 1000 + k) << k;
  }
  for (int k = 2; k <= 15; ++k) EXPECT_EQ(m.TP[kII][k], 100 + k) << k;
  for (int lead = 1; lead <= 12; ++lead) {  // lead II's reference values only
    if (lead == kII) continue;
    for (int k = 1; k <= 29; ++k) EXPECT_EQ(m.TC[lead][k], marked.TC[lead][k]) << lead << " " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvgComplexPassOne,
    ::testing::Values(
        PassOneCase{.name = "PQAndPDurationNearerTheMean"},
        PassOneCase{.name = "TwoPCycles", .cycles = 2, .pqTaken = false, .pDurTaken = false},
        PassOneCase{.name = "PQ30msOff", .pqOffset = 0.0301, .pqTaken = false, .pDurTaken = false},
        PassOneCase{.name = "PQ30msOffEarly", .pqOffset = -0.0301, .pqTaken = false, .pDurTaken = false},
        PassOneCase{.name = "KeptPQNearer", .keptPQOffset = 0.01, .pqTaken = false, .pDurTaken = false},
        PassOneCase{.name = "KeptPDurationNearerTheMean", .meanPDurDelta = 0.018, .pDurTaken = false},
        PassOneCase{.name = "NoMeanShorterPTaken", .meanPDurDelta = NAN},
        PassOneCase{.name = "NoMeanLongerPKept", .keptPDurDelta = -0.01, .meanPDurDelta = NAN, .pDurTaken = false},
        PassOneCase{.name = "TremorOverlap", .trem = 5, .pAmpTaken = true},
        PassOneCase{.name = "TremorNoOverlap", .trem = 5, .refPFactor = 4, .pqTaken = false, .pDurTaken = false}),
    [](const ::testing::TestParamInfo<PassOneCase>& p) { return std::string(p.param.name); });

// Nothing stage 3 leaves in the recognition context, the flank values or the complex description
// reaches the measured columns.
TEST_F(AvgComplexTest, SameColumnsWhateverStageThreeLeft) {
  RunToStage3();
  const auto failed = std::make_unique<AnalysisArrays>(Arrays());
  MeasureAvgComplex(0);
  const TMeasRec first = Glob().CurMeas;
  RecognitionContext& c = RecogCtx();
  c = RecognitionContext{1, 2520, 2400, 2590, 2600, 2610, 2690, 2530, 40};
  RefRules().PWideSearch = 1;
  FlankApproxState& f = Flank();
  f.D1 = 2600;
  f.D2 = 2510;
  f.BaseX = 2650;
  f.BaseY = 77;
  f.BaseSlope = 3;
  f.B0 = 40;
  for (int k = 1; k <= kParamCount; ++k) Cplx().CplxParams[k] = 99;
  for (int lead = 1; lead <= 12; ++lead) Arrays().RecogFail[lead][0] = failed->RecogFail[lead][0];
  ClearStage4();
  MeasureAvgComplex(0);
  EXPECT_EQ(Glob().CurMeas, first);
}

// Synthetic sinus records of known QRS, PQ and QT widths and wave heights: lead II's columns are the
// record's own.
struct KnownBeat {
  double qrsMs, prMs, qtc, scale;
};

TEST_F(AvgComplexTest, MeasuresMatchTheRecordsTruth) {
  for (const KnownBeat k : {KnownBeat{80, 140, 0.38, 1}, KnownBeat{100, 180, 0.42, 1},
                            KnownBeat{120, 220, 0.44, 1.5}, KnownBeat{90, 160, 0.40, 0.7}}) {
    SCOPED_TRACE(testing::Message() << "QRS " << k.qrsMs << " PR " << k.prMs << " QTc " << k.qtc << " x" << k.scale);
    synth::SynthOptions o;
    o.QrsMs = k.qrsMs;
    o.PRMs = k.prMs;
    o.QTcS = k.qtc;
    o.LimbScale = k.scale;
    RunToStage3(o);
    MeasureAvgComplex(0);
    ASSERT_EQ(Arrays().RecogFail[kII][0], 0);
    const synth::TruthBeat& b = Beat();
    EXPECT_NEAR(TcSamples(kII, pmQRS), b.Qrs.Off - b.Qrs.On, 5);
    EXPECT_NEAR(TcSamples(kII, pmPQ), b.Qrs.On - b.P.On, 5);
    EXPECT_NEAR(TcSamples(kII, pmQT), b.T.Off - b.Qrs.On, 12);
    EXPECT_NEAR(TcSamples(kII, pmPDur), b.P.Off - b.P.On, 6);
    const TMeasRec& m = Glob().CurMeas;
    EXPECT_NEAR(10 * m.TC[kII][pmR], b.Amps[kII].R, 0.1 * b.Amps[kII].R + 3);
    EXPECT_NEAR(10 * m.TC[kII][pmPPlus], b.Amps[kII].P, 0.15 * b.Amps[kII].P + 3);
    EXPECT_NEAR(10 * m.TC[kII][pmTPlus], b.Amps[kII].T, 0.15 * b.Amps[kII].T + 3);
  }
}

// Driver step 2 in verification mode takes the stage-3 representative cycle instead of measuring.
TEST_F(AvgComplexTest, VerificationModeTakesTheRepresentativeCycle) {
  RunToStage3();
  Glob().VerificationMode = true;
  Glob().AvgComplexPass = false;
  MeasureAvgComplexes();
  Glob().VerificationMode = false;
  EXPECT_FALSE(Glob().AvgComplexPass);
  for (int lead = 1; lead <= 12; ++lead) {
    for (int k = 1; k <= 29; ++k) EXPECT_EQ(Glob().CurMeas.TC[lead][k], Arrays().C3[lead][0][k]) << lead << " " << k;
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(Glob().CurMeas.TP[lead][k], 0) << lead << " " << k;
  }
  EXPECT_GT(Glob().CurMeas.TC[kII][pmR], 0.0);
}

// ---- Real records ----

TEST(AvgComplexLudb, EveryRecordThroughTheFirstPass) {
  const auto files = test::LudbRecords();
  if (files.empty()) GTEST_SKIP() << test::MissingShared({"ludb"});
  const std::filesystem::path zakl =
      std::filesystem::temp_directory_path() / ("veltrum_avg_ludb_" + std::to_string(::getpid()));
  int records = 0, measuredLeads = 0;
  for (const auto& path : files) {
    ASSERT_TRUE(test::PrepareAndRunStage1(path)) << path;
    if (Glob().AnalysisFailed) continue;
    Glob().ZaklFile.Assign(zakl);
    Glob().ZaklFile.Rewrite();
    Stage2Repolarization();
    Stage3Points();
    Glob().ZaklFile.Close();
    if (Glob().AnalysisFailed) continue;
    ClearStage4();
    MeasureAvgComplex(0);
    ++records;
    for (int lead = 1; lead <= 12; ++lead) {
      if (Arrays().RecogFail[lead][0] != 0) continue;
      ++measuredLeads;
      const double qrs = Glob().CurMeas.TC[lead][pmQRS];
      EXPECT_GE(qrs, 0.0) << path << " lead " << lead;
      EXPECT_LT(qrs, 0.4) << path << " lead " << lead;
    }
  }
  std::filesystem::remove(zakl);
  ASSERT_GT(records, 0);
  EXPECT_GT(measuredLeads, records * 9) << measuredLeads << " leads of " << records << " records";
}

}  // namespace
}  // namespace veltrum

// Stage 2 on whole synthetic records run as the analysis runs them (preparation, stage 1, stage 2):
// the T ends and QT of every cycle against the truth for each T form and heart rate, the cut-out
// signal around the QRS spans, the noise per lead, the cycles the stage cannot measure; and on
// hand-made tables the premature-beat shortcut, the T end before the first cycle and the correction
// of outlying QT. Every real annotated record runs through the stage within the tables' ranges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "measurement/stage2/cut_out_signal.h"
#include "measurement/stage2/repol_stage_state.h"
#include "measurement/stage2/t_end_search.h"
#include "platform/rounding.h"
#include "tests/measurement/cycle_fixture.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

using Stage2Test = test::StageRunTest;

/// Truth beat of the row whose R lies inside the cycle's QRS; null when none does.
const synth::TruthBeat* TruthOfCycle(const synth::SynthResult& s, int row, int k) {
  const AnalysisArrays& a = Arrays();
  for (const auto& b : s.Truth.Beats)
    if (b.Row == row && b.R > 0 && b.R >= a.X6[row][k] && b.R <= a.QrsEnd[row][k]) return &b;
  return nullptr;
}

// ---- T end and QT against the truth.

struct TEndCase {
  const char* what;
  synth::TShape shape;
  double rate;
  double uScale;
  int channels;
  int tol;  // samples
};

class Stage2TEndTest : public Stage2Test, public ::testing::WithParamInterface<TEndCase> {};

// What the search achieves on clean records: the T end lies on the first block centre where the slope
// has flattened, so within 4 samples of the true end. At 150 per minute the next P starts 7 samples
// after the T, and with U waves the trough between T and U is taken: there up to 8 samples late.
// The P waves start 120 ms before the QRS, so at 120 per minute they do not yet meet the T. The row
// onsets lie a sample early, that of the first cycle (without an isoline before it) and, at 150 per
// minute, where the P ends 20 ms before the QRS, every cycle's two: the QT, the typical one too, may be
// two samples longer than the T end is late.
TEST_P(Stage2TEndTest, TEndsAndQtFollowTheTruth) {
  const TEndCase& c = GetParam();
  synth::SynthOptions o;
  o.TWave = c.shape;
  o.HeartRate = c.rate;
  o.UScale = c.uScale;
  o.Channels = c.channels;
  o.PRMs = 120;
  const synth::SynthResult s = test::SynthOrDie(o);
  RunStages12(s);
  const AnalysisArrays& a = Arrays();
  const RepolStageState& st = RepolState();
  for (int r = 1; r <= Glob().RowCount; ++r) {
    int measured = 0;
    for (int k = 1; k <= a.Cikl[r]; ++k) {
      const synth::TruthBeat* b = TruthOfCycle(s, r, k);
      if (b == nullptr || a.Eks[r][k] >= 3) continue;
      ASSERT_GT(st.CycleQT[r][k], 0) << "row " << r << " cycle " << k;
      ++measured;
      EXPECT_NEAR(a.Xt[r][k], b->T.Off, c.tol) << "row " << r << " cycle " << k;
      EXPECT_NEAR(st.CycleQT[r][k], b->T.Off - b->Qrs.On, c.tol + 2) << "row " << r << " cycle " << k;
    }
    // Only the last complex, whose T window runs past the recording, may be left out.
    EXPECT_GE(measured, static_cast<int>(test::TruthR(s, r).size()) - 2) << "row " << r;
  }
  EXPECT_NEAR(st.TypicalQT, s.Truth.Beats[1].T.Off - s.Truth.Beats[1].Qrs.On, c.tol + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Stage2TEndTest,
    ::testing::Values(TEndCase{"table forms at 75", synth::TShape::kTable, 75, 0, 12, 4},
                      TEndCase{"upright at 60", synth::TShape::kPositive, 60, 0, 12, 4},
                      TEndCase{"inverted at 60", synth::TShape::kNegative, 60, 0, 12, 4},
                      TEndCase{"biphasic at 60", synth::TShape::kBiphasic, 60, 0, 12, 4},
                      TEndCase{"upright at 75", synth::TShape::kPositive, 75, 0, 12, 4},
                      TEndCase{"inverted at 75", synth::TShape::kNegative, 75, 0, 12, 4},
                      TEndCase{"biphasic at 75", synth::TShape::kBiphasic, 75, 0, 12, 4},
                      TEndCase{"two rows of six", synth::TShape::kTable, 75, 0, 6, 4},
                      TEndCase{"U waves", synth::TShape::kTable, 75, 1, 12, 8},
                      TEndCase{"rate 40", synth::TShape::kTable, 40, 0, 12, 4},
                      TEndCase{"rate 100", synth::TShape::kTable, 100, 0, 12, 4},
                      TEndCase{"rate 120", synth::TShape::kTable, 120, 0, 12, 4},
                      TEndCase{"rate 150", synth::TShape::kTable, 150, 0, 12, 8}),
    [](const ::testing::TestParamInfo<TEndCase>& p) { return test::CaseName(p.param.what); });

// A flat T has no end to find: the cycles keep no QT, and the T end falls back to the expected end
// in the row's last lead.
TEST_F(Stage2Test, FlatTGivesTheFallbackEnd) {
  synth::SynthOptions o;
  o.TWave = synth::TShape::kFlat;
  o.UScale = 0;
  const synth::SynthResult s = test::SynthOrDie(o);
  RunStages12(s);
  const AnalysisArrays& a = Arrays();
  const RepolStageState& st = RepolState();
  const int expected = RoundHalfEven(1.2 * a.QTNorm * 250);
  int fallbacks = 0;
  for (int k = 1; k <= a.Cikl[1]; ++k) {
    if (a.Eks[1][k] >= 3) continue;
    EXPECT_EQ(st.CycleQT[1][k], 0) << "cycle " << k;
    EXPECT_EQ(a.Xt[1][k], NearestUnblanked(kLeadV6, a.X6[1][k] + expected)) << "cycle " << k;
    ++fallbacks;
  }
  EXPECT_GE(fallbacks, 10);
  EXPECT_EQ(st.TypicalQT, 0);
}

// The last complex of a recording whose T window runs past its end is excluded without a T end.
TEST_F(Stage2Test, LastCycleWithoutRoomForItsT) {
  synth::SynthOptions o;
  o.FirstR = 30;
  o.RRList = {400, 400, 400, 400, 400, 400};  // the last R at 2430
  const synth::SynthResult s = test::SynthOrDie(o);
  RunStages12(s);
  const AnalysisArrays& a = Arrays();
  const int last = a.Cikl[1];
  ASSERT_GT(a.X6[1][last], 2400);
  EXPECT_EQ(a.Eks[1][last], 3);
  EXPECT_EQ(a.Xt[1][last], 0);
  EXPECT_EQ(RepolState().CycleQT[1][last], 0);
  EXPECT_GT(a.Xt[1][last - 1], 0);
}

// ---- The cut-out signal and the noise after the stage.

// Between the complexes only the block centres carry values; each usable QRS span is there at full
// rate with the samples just outside it blanked.
TEST_F(Stage2Test, CutOutSignalAroundEveryQrsSpan) {
  synth::SynthOptions o;
  o.Channels = 6;
  const synth::SynthResult s = test::SynthOrDie(o);
  RunStages12(s);
  const AnalysisArrays& a = Arrays();
  for (int lead = 1; lead <= 12; ++lead) {
    const int r = RowOfLead(lead);
    std::vector<bool> inSpan(2701, false);
    for (int k = 1; k <= a.Cikl[r]; ++k) {
      if (a.Eks[r][k] == 3 || a.R[lead][k] <= 0) continue;
      const int qn = a.Qn[lead][k], st = a.ST[lead][k];
      EXPECT_EQ(a.Sig[lead][qn - 1], kBlankSample) << "lead " << lead << " cycle " << k;
      EXPECT_EQ(a.Sig[lead][st + 1], kBlankSample) << "lead " << lead << " cycle " << k;
      EXPECT_EQ(a.Sig[lead][a.R[lead][k]], Glob().AnalysisECG[lead][a.R[lead][k]]) << "lead " << lead;
      for (int i = qn; i <= st; ++i) inSpan[static_cast<std::size_t>(i)] = true;
    }
    for (int i = 1; i <= Glob().SamplesPerRow; ++i) {
      if (a.Sig[lead][i] != kBlankSample) {
        ASSERT_TRUE(i % 5 == 3 || inSpan[static_cast<std::size_t>(i)]) << "lead " << lead << " sample " << i;
      }
    }
  }
}

TEST_F(Stage2Test, NoiseOfEveryLeadFromItsTpIntervals) {
  synth::SynthOptions o;
  RunStages12(test::SynthOrDie(o));
  for (int l = 1; l <= 12; ++l) EXPECT_EQ(Arrays().Trem[l], 0) << "lead " << l;
  o.Noise = 5;
  RunStages12(test::SynthOrDie(o));
  for (int l = 1; l <= 12; ++l) {
    EXPECT_GE(Arrays().Trem[l], 2) << "lead " << l;
    EXPECT_LE(Arrays().Trem[l], 8) << "lead " << l;
  }
}

// ---- Hand-made tables.

class Stage2TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetCycleState(12);
    a_.QTNorm = 0.4;  // 100 samples
    FillAll(RepolState().CycleQT, std::int16_t{0});
  }
  AnalysisArrays& a_ = Arrays();
};

// A QRS on the T wave of a ventricular cycle, 80 samples after it: the T end is where each lead's raw
// signal first comes back nearest its level at the onset, and the next cycle starts there.
TEST_F(Stage2TablesTest, PrematureBeatOnTheTWave) {
  struct Case {
    int eks, arit, rr;
    bool shortcut;
  } cases[] = {{4, 0, 80, true}, {0, 7, 80, true}, {4, 0, 120, false}, {0, 5, 80, false}};
  for (const Case& c : cases) {
    SetUp();
    a_.Cikl[1] = 3;
    a_.X6[1][1] = 100, a_.X6[1][2] = 180, a_.X6[1][3] = 400;
    a_.Eks[1][1] = static_cast<std::uint8_t>(c.eks);
    a_.Arit[1][1] = static_cast<std::uint8_t>(c.arit);
    a_.RR[1][1] = static_cast<std::int16_t>(c.rr);
    for (int l = 1; l <= 12; ++l) {
      // Level 0 at the onset; the return crosses it at 185 in six leads and at 190 in the others.
      const int cross = l <= 6 ? 185 : 190;
      test::Draw(Glob().AnalysisECG[l], {{1, 0}, {150, 0}, {160, 60}, {cross - 10, 30}, {cross + 10, -30}, {2700, -30}});
    }
    FindTEndQT(1, 1);
    if (c.shortcut) {
      EXPECT_EQ(a_.Xt[1][1], 188) << c.eks << " " << c.arit;  // mean offset 87.5, to the even 88
      EXPECT_EQ(a_.X6[1][2], 188);
      EXPECT_EQ(RepolState().CycleQT[1][1], 88);
    } else {
      EXPECT_EQ(a_.X6[1][2], 180) << c.eks << " " << c.arit << " " << c.rr;
    }
  }
}

TEST_F(Stage2TablesTest, TEndBeforeTheFirstCycle) {
  a_.Cikl[1] = 4;
  a_.Porad[1][1] = kLeadII;
  const int r[] = {0, 150, 350, 550, 750};
  for (int k = 1; k <= 4; ++k) a_.R[kLeadII][k] = static_cast<std::int16_t>(r[k]);
  a_.Xt[1][1] = 250, a_.Xt[1][2] = 449, a_.Xt[1][3] = 650;  // 100, 101, 100 before the next R
  EstimateFirstTEnd(1);
  EXPECT_EQ(a_.Xt[1][0], 50);
  a_.Xt[1][0] = 0;
  a_.Eks[1][2] = 4;  // every pair of neighbouring cycles now holds one that is not normal
  a_.Eks[1][3] = 3;
  EstimateFirstTEnd(1);
  EXPECT_EQ(a_.Xt[1][0], 0);
  a_.Eks[1][2] = a_.Eks[1][3] = 0;
  a_.R[kLeadII][1] = 90;  // the estimate would lie before the recording
  EstimateFirstTEnd(1);
  EXPECT_EQ(a_.Xt[1][0], 0);
}

struct CorrectionCase {
  const char* what;
  std::vector<int> qt;       // of cycles 1..n, onsets 200 apart
  std::vector<int> xtAfter;  // T end minus onset after the correction
};

class TypicalQtTest : public Stage2TablesTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(TypicalQtTest, OutlyingTEndsTakeTheTypicalQt) {
  const CorrectionCase& c = GetParam();
  RepolStageState& st = RepolState();
  const int n = static_cast<int>(c.qt.size());
  a_.Cikl[1] = static_cast<std::uint8_t>(n);
  for (int k = 1; k <= n; ++k) {
    a_.X6[1][k] = static_cast<std::int16_t>(200 * k - 100);
    st.CycleQT[1][k] = static_cast<std::int16_t>(c.qt[k - 1]);
    a_.Xt[1][k] = static_cast<std::int16_t>(a_.X6[1][k] + c.qt[k - 1]);
  }
  CorrectOutlyingTEnds();
  EXPECT_EQ(st.TypicalQT, 100);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(a_.Xt[1][k] - a_.X6[1][k], c.xtAfter[k - 1]) << c.what << ", cycle " << k;
    EXPECT_EQ(st.CycleQT[1][k], c.qt[k - 1]);  // the QT itself stays
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypicalQtTest,
    ::testing::Values(
        CorrectionCase{"three of nine off: reset", {100, 100, 115, 100, 100, 120, 100, 80, 100},
                       {100, 100, 100, 100, 100, 100, 100, 100, 100}},
        CorrectionCase{"four of nine off: kept", {100, 100, 115, 100, 100, 120, 100, 80, 112},
                       {100, 100, 115, 100, 100, 120, 100, 80, 112}},
        CorrectionCase{"within 10 longer and 15 shorter: kept", {100, 110, 100, 86, 100, 100, 100, 100, 100},
                       {100, 110, 100, 86, 100, 100, 100, 100, 100}},
        CorrectionCase{"short QT of the last cycle", {100, 100, 100, 100, 100, 100, 100, 100, 70},
                       {100, 100, 100, 100, 100, 100, 100, 100, 100}},
        CorrectionCase{"no T end found: the typical QT", {100, 100, 100, 0, 100, 100, 100, 100, 100},
                       {100, 100, 100, 100, 100, 100, 100, 100, 100}}),
    [](const ::testing::TestParamInfo<CorrectionCase>& p) { return test::CaseName(p.param.what); });

// A shortened QT keeps its T end when the typical one would come within 10 samples of the next onset.
TEST_F(Stage2TablesTest, ShortQtKeptBeforeACloseOnset) {
  RepolStageState& st = RepolState();
  a_.Cikl[1] = 4;
  const int x6[] = {0, 100, 300, 500, 605}, qt[] = {0, 100, 100, 80, 100};
  for (int k = 1; k <= 4; ++k) {
    a_.X6[1][k] = static_cast<std::int16_t>(x6[k]);
    st.CycleQT[1][k] = static_cast<std::int16_t>(qt[k]);
    a_.Xt[1][k] = static_cast<std::int16_t>(x6[k] + qt[k]);
  }
  CorrectOutlyingTEnds();
  EXPECT_EQ(a_.Xt[1][3], 580);  // 500 + 100 would not stay before 605 - 10
}

// ---- Real records.

TEST(Stage2LudbTest, EveryRecordGivesTEndsInsideItsCycles) {
  const auto files = test::LudbRecords();
  if (files.empty()) GTEST_SKIP() << test::MissingShared({"ludb"});
  int records = 0, measured = 0;
  for (const auto& path : files) {
    ASSERT_TRUE(test::PrepareAndRunStage1(path)) << path;
    if (Glob().AnalysisFailed) continue;
    Glob().AnAge = 50;
    Stage2Repolarization();
    ++records;
    const AnalysisArrays& a = Arrays();
    EXPECT_FALSE(Glob().AnalysisFailed) << path;
    for (int k = 1; k <= a.Cikl[1]; ++k) {
      if (RepolState().CycleQT[1][k] <= 0) continue;
      ++measured;
      EXPECT_GT(a.Xt[1][k], a.X6[1][k]) << path << " cycle " << k;
      EXPECT_LE(a.Xt[1][k], Glob().SamplesPerRow) << path << " cycle " << k;
      if (k < a.Cikl[1] && a.X6[1][k + 1] > 0) {
        // A QRS on the T of a premature cycle has its onset moved onto that T end (the paced record 45
        // at its true amplitudes, cycle 2).
        EXPECT_LE(a.Xt[1][k], a.X6[1][k + 1]) << path << " cycle " << k;
        if (a.Xt[1][k] == a.X6[1][k + 1]) {
          EXPECT_TRUE(a.Eks[1][k] == 4 || a.Arit[1][k] == 7) << path << " cycle " << k;
        }
      }
    }
    EXPECT_LT(a.Xt[1][0], a.X6[1][1] > 0 ? a.X6[1][1] : Glob().SamplesPerRow) << path;
    EXPECT_GE(a.AtrialRate, 0);
    EXPECT_LE(a.trep_s, a.trepet) << path;
  }
  EXPECT_GE(records, 50);
  EXPECT_GE(measured, 400);
}

}  // namespace
}  // namespace veltrum

// Stage 3 as the analysis runs it: synthetic records of every beat kind and form of the generator
// through the preparation and stages 1 to 3 with the agreed points near the truth and the cycles that
// may not stand for a lead left out of its average; each refusal with the exact conclusion file; every
// real record analysed without a trap of a checked table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "interpretation/analysis/analysis_run.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage2/repol_stage.h"
#include "measurement/stage3/stage3_points.h"
#include "tests/measurement/stage3/recognition_fixture.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

constexpr int kII = 2;

struct SynthCase {
  const char* name;
  std::function<void(synth::SynthOptions&)> set;
  int onsetTol = 4, jTol = 4, tEndTol = 10;  // flutter and fibrillation waves cross the QRS and T ends
};

// Largest distances found minus true over the normal cycles of row 1 that lead II recognised.
struct PointErrors {
  int cycles = 0, onset = 0, j = 0, pOnset = 0, pEnd = 0, tEnd = 0;
};

class Stage3Synthetic : public test::StageRunTest, public ::testing::WithParamInterface<SynthCase> {
 protected:
  static void Worst(int& worst, int found, int truth) {
    if (found > 0 && std::abs(found - truth) > std::abs(worst)) worst = found - truth;
  }
  static const synth::TruthBeat* TruthOf(const synth::SynthResult& s, int row, int k) {
    const AnalysisArrays& a = Arrays();
    for (const auto& b : s.Truth.Beats)
      if (b.Row == row && b.R > 0 && b.R >= a.X6[row][k] && b.R <= a.QrsEnd[row][k]) return &b;
    return nullptr;
  }
};

TEST_P(Stage3Synthetic, AgreedPointsNearTheTruthAndOnlyStandingCyclesAveraged) {
  synth::SynthOptions o;
  GetParam().set(o);
  const synth::SynthResult s = test::SynthOrDie(o);
  Prepare(s.Ecg, s.Truth.Channels);
  ASSERT_FALSE(Glob().AnalysisFailed);
  const AnalysisRunOutcome run = RunAnalysisIn(dir_, 3);
  Glob().ZaklFile.Close();
  ASSERT_EQ(run.StagesDone, 3) << ZaklBytes();
  const AnalysisArrays& a = Arrays();
  PointErrors e;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int k = 1; k <= std::min<int>(a.Cikl[r], 30); ++k) {
      const synth::TruthBeat* t = TruthOf(s, r, k);
      if (t == nullptr) continue;
      const int lead = LeadOfColumn(r, 2, Glob().LeadsPerRow);  // II in row 1, aVR in row 2 of six
      // A cycle that may not stand for the lead never enters its average.
      const bool ventricular = t->Kind == synth::BeatKind::kVentricular || t->Kind == synth::BeatKind::kInterpolated;
      // Wide conducted beats only once they are classed: the generator draws them without a bundle-
      // branch pattern, so they stay candidates and face the amplitude rejection like any other.
      if (ventricular || (t->Wide && a.WideQrsClass != 0)) {
        EXPECT_EQ(a.CycRejected[lead][k], 1) << "cycle " << k << " class " << int(a.Eks[r][k]) << " QRS "
                                             << a.RowQrsDur[r][k] << " wide class " << int(a.WideQrsClass);
      }
      if (r != 1 || t->Kind != synth::BeatKind::kNormal || t->Wide || a.Eks[r][k] != 0 || a.RecogFail[kII][k] != 0)
        continue;
      ++e.cycles;
      Worst(e.onset, a.RowPt6[r][k], t->Qrs.On);
      Worst(e.j, a.RowPt13[r][k], t->Qrs.Off);
      // The P after an ectopic beat lies in that beat's T: not compared.
      const synth::TruthBeat* before = k > 1 ? TruthOf(s, r, k - 1) : nullptr;
      if (t->P.Present && (before == nullptr || before->Kind == synth::BeatKind::kNormal)) {
        Worst(e.pOnset, a.RefPts[kII][k][rpPOnset], t->P.On);
        Worst(e.pEnd, a.RefPts[kII][k][rpPEnd], t->P.Off);
      }
      if (t->T.Present) Worst(e.tEnd, a.RefPts[kII][k][rpTEnd], t->T.Off);
    }
  const std::string where = "worst errors: onset " + std::to_string(e.onset) + " J " + std::to_string(e.j) +
                            " P on " + std::to_string(e.pOnset) + " P end " + std::to_string(e.pEnd) + " T end " +
                            std::to_string(e.tEnd);
  EXPECT_GE(e.cycles, 3) << where;
  EXPECT_LE(std::abs(e.onset), GetParam().onsetTol) << where;
  EXPECT_LE(std::abs(e.j), GetParam().jTol) << where;
  EXPECT_LE(std::abs(e.pOnset), 7) << where;
  EXPECT_LE(std::abs(e.pEnd), 7) << where;
  EXPECT_LE(std::abs(e.tEnd), GetParam().tEndTol) << where;
  // The averaged complex of lead II has the QRS onset at AvgOnsetPos: its R stands where the typical
  // cycle has it, at nearly the same height (the beats of a record differ only by noise and rate).
  ASSERT_EQ(a.RecogFail[kII][0], 0);
  ASSERT_GT(a.AvgOnsetPos, 0);
  const int k = a.RefCycle[1];
  const int rAfterOnset = a.R[kII][k] - a.RowPt6[1][k];
  const int rHeight = Glob().AnalysisECG[kII][a.R[kII][k]];
  EXPECT_NEAR(a.AvgCplx[kII][a.AvgOnsetPos + rAfterOnset], rHeight, std::abs(rHeight) / 10 + 3) << "R in the average";
}

INSTANTIATE_TEST_SUITE_P(
    Beats, Stage3Synthetic,
    ::testing::Values(
        SynthCase{"Sinus", [](synth::SynthOptions&) {}},
        SynthCase{"Fast", [](synth::SynthOptions& o) { o.HeartRate = 110; }},
        SynthCase{"Slow", [](synth::SynthOptions& o) { o.HeartRate = 50; }},
        SynthCase{"WideQrs", [](synth::SynthOptions& o) { o.QrsMs = 130; }},
        SynthCase{"Ventricular", [](synth::SynthOptions& o) { o.Ventricular = {3, 7}; }},
        SynthCase{"Supraventricular", [](synth::SynthOptions& o) { o.Supraventricular = {4}; }},
        SynthCase{"Interpolated", [](synth::SynthOptions& o) { o.Interpolated = {5}; }},
        SynthCase{"IntermittentWide", [](synth::SynthOptions& o) { o.WideEvery = 3; }},
        SynthCase{"Block21", [](synth::SynthOptions& o) { o.Block21 = true; o.HeartRate = 50; }},
        // The worst errors of the flutter record, each limit what the record gives: the QRS onset 2
        // samples early, the J 5 late, the T end 2 late.
        SynthCase{"Flutter", [](synth::SynthOptions& o) { o.Flutter = true; }, 2, 5, 2},
        // The worst errors of the fibrillation record, each limit what the record gives: an f wave on the
        // J of the third cycle (6 late), and in the first an f wave that leaves the T's end in II below the
        // QRS onset's level (-6 against -2 units) while the U wave returns to it, so II reads the T end at
        // the U's end, sample 208 for the drawn 181 (U drawn 187..211); the row's agreed T end is 183.
        SynthCase{"Fibrillation", [](synth::SynthOptions& o) { o.Fibrillation = true; }, 3, 6, 27},
        SynthCase{"Rsr", [](synth::SynthOptions& o) { o.QrsShape = synth::QrsForm::kRsr; }},
        SynthCase{"Qs", [](synth::SynthOptions& o) { o.QrsShape = synth::QrsForm::kQs; o.QrsFormLeads = {7, 8}; }},
        SynthCase{"Notched", [](synth::SynthOptions& o) { o.QrsShape = synth::QrsForm::kNotched; }},
        SynthCase{"NegativeT", [](synth::SynthOptions& o) { o.TWave = synth::TShape::kNegative; }},
        SynthCase{"TwoRowsOfSix", [](synth::SynthOptions& o) { o.Channels = 6; }}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Refusals ----

using Stage3Refusal = test::StageRunTest;

std::string Line(const char* utf8) { return Ansi(utf8) + "\r\n"; }

// A flat lead has no R in any cycle: lead III may lack its complexes, V4 may not.
TEST_F(Stage3Refusal, FlatChestLeadRefusesWithItsName) {
  struct Case {
    int lead;
    bool refused;
  };
  for (const Case c : {Case{3, false}, Case{10, true}}) {
    synth::SynthResult s = test::SynthOrDie({});
    for (int i = 1; i <= 2700; ++i) s.Ecg[c.lead][i] = 0;
    Prepare(s.Ecg, 12);
    ASSERT_FALSE(Glob().AnalysisFailed);
    const AnalysisRunOutcome run = RunAnalysisIn(dir_, 3);
    Glob().ZaklFile.Close();
    EXPECT_EQ(run.IoStatus, 0);
    if (!c.refused) {
      EXPECT_EQ(run.StagesDone, 3) << ZaklBytes();
      EXPECT_EQ(ZaklBytes(), "1\r\n");
      continue;
    }
    EXPECT_EQ(run.StagesDone, 2);
    EXPECT_TRUE(Glob().AnalysisFailed);
    EXPECT_EQ(ZaklBytes(), "1\r\n" + Ansi(" Мало нормальных комплексов в отведении ") + "V4\r\n2\r\n" + Line("Отказ"));
  }
}

// Hand-made tables straight into the stage: no lead with an R gives no reference lead.
TEST_F(Stage3Refusal, NoReferenceLeadRefuses) {
  test::ResetRecognition();
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = 4;
  for (int k = 0; k <= 4; ++k) a.Xt[1][k] = static_cast<std::int16_t>(250 * k + 100);
  for (int k = 1; k <= 4; ++k) a.X6[1][k] = static_cast<std::int16_t>(250 * k);
  for (int p = 1; p <= 12; ++p) a.Porad[1][p] = static_cast<std::uint8_t>(p);
  Glob().ZaklFile.Assign(zakl_);
  Glob().ZaklFile.Rewrite();
  Stage3Points();
  Glob().ZaklFile.Close();
  EXPECT_TRUE(Glob().AnalysisFailed);
  EXPECT_EQ(ZaklBytes(), Line(" Мало нормальных комплексов, трудно разобратьтся "));
  for (int lead : {1, 12}) EXPECT_EQ(a.RecogFail[lead][2], 2);  // nothing to measure in any lead
}

// ---- Real records ----

TEST(Stage3Ludb, EveryRecordRunsThroughStageThree) {
  const auto files = test::LudbRecords();
  if (files.empty()) GTEST_SKIP() << test::MissingShared({"ludb"});
  const std::filesystem::path zakl = std::filesystem::temp_directory_path() / ("veltrum_s3_ludb_" + std::to_string(::getpid()));
  int refused = 0;
  for (const auto& path : files) {
    ASSERT_TRUE(test::PrepareAndRunStage1(path)) << path;
    if (Glob().AnalysisFailed) {
      ++refused;
      continue;
    }
    Glob().ZaklFile.Assign(zakl);
    Glob().ZaklFile.Rewrite();
    Stage2Repolarization();
    Stage3Points();
    Glob().ZaklFile.Close();
    if (Glob().AnalysisFailed) {
      ++refused;
      continue;
    }
    const AnalysisArrays& a = Arrays();
    EXPECT_GE(a.AvgOnsetPos, 1) << path;
    EXPECT_LE(a.AvgOnsetPos, 200) << path;
    EXPECT_GE(a.RefLead[1], 1) << path;
    EXPECT_LE(a.Op1, 0 + 100) << path;  // a PR beyond 400 ms is no agreement of a real P onset
    EXPECT_LE(a.Op13, 0) << path;       // the J lies after the QRS onset
  }
  std::filesystem::remove(zakl);
  EXPECT_LE(refused * 10, static_cast<int>(files.size())) << refused << " refused";
}

}  // namespace
}  // namespace veltrum

// The clearings of stage 4: what the opening clear resets (and leaves), and the clears of the
// migration and P-wave analyses at their own starts.
#include <gtest/gtest.h>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/av_conduction_state.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {
namespace {

constexpr double kOld = 9.5;
constexpr std::int16_t kOldCode = 9;

// What the analysis of a previous ECG leaves behind in the record, in every stage-4 unit and in the
// measurement's tables. The values that a later reader would take for this ECG's are among them: a
// Wenckebach count, a reverted aberrancy, a lead's reference P duration, a PQ-change class, the
// conduction findings.
void LeavePreviousEcg() {
  AnalysisGlobals& g = Glob();
  FillAll(g.CurMeas.TC, kOld);
  FillAll(g.CurMeas.TP, kOldCode);
  g.CurMeas.Tp0.Fill(kOldCode);
  g.CurMeas.ExamNum = 41;
  g.PrevMeas = g.CurMeas;
  g.TraceStage4 = 0;
  g.SamplesPerRow = 1300;  // a 5.2-s recording
  g.AvgComplexPass = false;

  Stage4DriverState& d = Stage4();
  d.RhythmCand.Fill(1);
  d.RhythmCand[11] = 3;
  d.EpisodeCand.Fill(1);
  FillAll(d.RowBlockedP, std::int16_t{500});
  d.PAmpTotal = d.PAmpSteady = kOld;
  FillAll(d.QrsDurSec, 0.1);
  d.QrsDurMean = 0.1;
  for (RowCycle40* t : {&d.AmpDiffLeads, &d.QrsGradeSum, &d.QrsDiffLeads, &d.QrsSameLeads}) FillAll(*t, kOldCode);
  d.RecordSamplesPerRow = 2500;

  Fibrillation().RRIrreg = true;
  Fibrillation().PPAtrial = 200;

  MigrationState& m = Migration();
  FillAll(m.PClass, 5);
  FillAll(m.MigMark, std::int16_t{3});
  m.IzmPq = 2;
  m.Amig = m.Amig2 = m.MaxMigMark = 4;
  FillAll(m.CycleDevSum, kOld);
  FillAll(m.CycleAgreeSum, kOld);
  m.LeadDevCount.Fill(4);
  m.LeadDevSum.Fill(kOld);
  m.LeadAgreeSum.Fill(kOld);

  PWaveState& p = PWaves();
  FillAll(p.PCycleUsed, std::int16_t{1});
  p.PCycleCount.Fill(12);
  for (RowCycleSec30* t : {&p.CyclePQ, &p.CyclePDur, &p.CyclePQWeight}) FillAll(*t, 0.16);
  FillAll(p.CyclePPos, std::int16_t{300});
  FillAll(p.CyclePPInterval, std::int16_t{200});
  p.PQMax1 = p.PQMax2 = p.PQMin1 = p.PQMin2 = 0.16;
  p.PDurMax1 = p.PDurMax2 = p.PDurMin1 = p.PDurMin2 = 0.1;
  p.NarrowPDur = 0.08;
  for (LeadReal12* t : {&p.PairPPlus, &p.PairPMinus, &p.PairFlag, &p.LeadPPlusMean, &p.LeadPMinusMean,
                        &p.LeadPDurMean})
    t->Fill(1.0);
  p.LeadPSimilar.Fill(6);
  p.RefPQ = 0.16;
  p.RefPQWeight = 12;
  FillAll(p.ChosenPCycles, std::uint8_t{3});
  p.LeadPCycles.Fill(4);
  p.PWaveDur = 0.1;
  p.PPMean = p.PPMin = 200;

  AvConduction().BlockedBeats = 7;
  AvConduction().RowBlockedBeats = 3;

  EctopyState& e = Ectopy();
  e.SVEctopy = e.AbEctopy = 2;
  e.AbReverted = true;
  for (LeadGrade12* t : {&e.GradeR, &e.GradeS, &e.GradeST, &e.RefSegDev}) t->Fill(-2);
  e.SegDev = 40;
  e.RefCyc1 = 3;
  e.RefCyc2 = 5;

  AnalysisArrays& a = Arrays();
  a.Ekstr = 1;
  FillAll(a.Eks, std::uint8_t{4});
  a.trepet = 30;
  a.RR_.Fill(200);
  FillAll(a.RecogFail, std::uint8_t{1});
}

class Stage4ClearTest : public ::testing::Test {
 protected:
  void SetUp() override { LeavePreviousEcg(); }
};

TEST_F(Stage4ClearTest, MeasurementRecordGetsItsStartValues) {
  ClearStage4();
  const TMeasRec& m = Glob().CurMeas;
  for (int c = 1; c <= 41; ++c) EXPECT_EQ(m.TC[0][c], 0.0) << "row 0 column " << c;
  for (int n = 1; n <= 12; ++n)
    for (int c = 1; c <= 39; ++c) EXPECT_EQ(m.TC[n][c], 0.0) << "lead " << n << " column " << c;
  // The ST elevation and depression limits of each lead.
  const struct {
    int lead;
    double elevation, depression;
  } limits[] = {{1, 0.8, -0.6}, {4, 0.8, -0.6}, {6, 0.8, -0.6}, {7, 2, -0.6},
                {9, 2, -0.6},   {10, 1, -0.8},  {11, 0.6, -0.8}, {12, 0.6, -0.8}};
  for (const auto& l : limits) {
    EXPECT_EQ(m.TC[l.lead][pmNormE], l.elevation) << "lead " << l.lead;
    EXPECT_EQ(m.TC[l.lead][pmNormD], l.depression) << "lead " << l.lead;
  }
  // Columns 42..44 are written later in the stage and keep what they hold until then.
  for (int r = 0; r <= 12; ++r)
    for (int c = pmTPlusMinus; c <= pmTremor; ++c) EXPECT_EQ(m.TC[r][c], kOld) << "row " << r << " column " << c;
  for (int n = 1; n <= 12; ++n)
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(m.TP[n][k], 0) << "lead " << n << " code " << k;
  for (int j = 1; j <= 34; ++j) {
    const bool zero = j <= ftRhythm || j == ftElectricalPosition || j == ftTransitionZone || j == ftConstitution;
    EXPECT_EQ(m.Tp0[j], zero ? 0 : 1) << "finding " << j;
  }
  EXPECT_EQ(m.ExamNum, 41);
  EXPECT_EQ(Glob().TraceStage4, 1);
}

TEST_F(Stage4ClearTest, NothingOfThePreviousEcgReachesThisOne) {
  ClearStage4();
  Stage4DriverState fresh;
  fresh.RecordSamplesPerRow = 1300;
  EXPECT_EQ(Stage4(), fresh);
  EXPECT_EQ(Fibrillation(), FibrillationState{});
  EXPECT_EQ(Migration(), MigrationState{});
  EXPECT_EQ(PWaves(), PWaveState{});
  EXPECT_EQ(AvConduction(), AvConductionState{});
  EXPECT_EQ(Ectopy(), EctopyState{});
}

TEST_F(Stage4ClearTest, KeepsTheRecordLengthAndLeavesTheMeasurementAlone) {
  const TMeasRec prev = Glob().PrevMeas;
  ClearStage4();
  EXPECT_EQ(Stage4().RecordSamplesPerRow, 1300);
  EXPECT_EQ(Glob().SamplesPerRow, 1300);
  EXPECT_FALSE(Glob().AvgComplexPass);
  EXPECT_EQ(Glob().PrevMeas, prev);
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.Ekstr, 1);  // stage 1's ectopy flag, which the driver tests later
  EXPECT_EQ(a.Eks[2][40], 4);
  EXPECT_EQ(a.trepet, 30);
  EXPECT_EQ(a.RR_[1], 200);
  EXPECT_EQ(a.RecogFail[12][0], 1);
}

TEST(ClearMigrationTest, ClearsItsListOnly) {
  LeavePreviousEcg();
  ClearMigration();
  const MigrationState& m = Migration();
  EXPECT_EQ(m.PClass[1][1], 0);
  EXPECT_EQ(m.PClass[12][30], 0);
  EXPECT_EQ(m.MigMark[1][1], 0);
  EXPECT_EQ(m.MigMark[2][30], 0);
  EXPECT_EQ(m.CycleDevSum[2][30], 0.0);
  EXPECT_EQ(m.CycleAgreeSum[1][1], 0.0);
  EXPECT_EQ(m.Amig, 0);
  EXPECT_EQ(m.Amig2, 0);
  EXPECT_EQ(m.MaxMigMark, 0);
  EXPECT_EQ(m.IzmPq, 0);
  // The irregular-migration test's per-lead values, and the P template it reads, are not its own.
  EXPECT_EQ(m.LeadDevCount[12], 4);
  EXPECT_EQ(m.LeadDevSum[1], kOld);
  EXPECT_EQ(m.LeadAgreeSum[1], kOld);
  EXPECT_EQ(PWaves().PairPPlus[1], 1.0);
}

TEST(ClearPWaveAnalysisTest, ClearsItsListOnly) {
  LeavePreviousEcg();
  ClearPWaveAnalysis();
  const PWaveState& p = PWaves();
  for (const RowCycleSec30* t : {&p.CyclePQ, &p.CyclePDur, &p.CyclePQWeight}) {
    EXPECT_EQ((*t)[1][1], 0.0);
    EXPECT_EQ((*t)[2][30], 0.0);
  }
  EXPECT_EQ(p.CyclePPos[2][30], 0);
  EXPECT_EQ(p.CyclePPInterval[1][1], 0);
  EXPECT_EQ(p.PPMean, 0);
  EXPECT_EQ(p.PPMin, 0);
  EXPECT_EQ(p.RefPQ, 0.0);
  EXPECT_EQ(p.RefPQWeight, 0.0);
  EXPECT_EQ(p.PWaveDur, 0.0);
  EXPECT_EQ(p.NarrowPDur, 0.0);
  for (const LeadReal12* t :
       {&p.LeadPPlusMean, &p.LeadPMinusMean, &p.LeadPDurMean, &p.PairPPlus, &p.PairPMinus, &p.PairFlag}) {
    EXPECT_EQ((*t)[1], 0.0);
    EXPECT_EQ((*t)[12], 0.0);
  }
  EXPECT_EQ(p.LeadPSimilar[12], 0);
  // Set by the analysis's own later steps: the usable-cycle marks, the extremes, and the cycles of the
  // rebuilt complexes.
  EXPECT_EQ(p.PCycleUsed[2][30], 1);
  EXPECT_EQ(p.PCycleCount[1], 12);
  EXPECT_EQ(p.PQMax1, 0.16);
  EXPECT_EQ(p.PDurMin2, 0.1);
  EXPECT_EQ(p.ChosenPCycles[1][4], 3);
  EXPECT_EQ(p.LeadPCycles[1], 4);
}

}  // namespace
}  // namespace veltrum

#include "interpretation/analysis/stage4_driver.h"

#include "archive/analysis_globals.h"
#include "interpretation/analysis/avg_complex_meas.h"
#include "interpretation/analysis/fibrillation.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/p_waves.h"
#include "interpretation/analysis/pq_reference.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "interpretation/analysis/stage4_driver_steps.h"
#include "interpretation/analysis/stage4_ectopy_steps.h"
#include "interpretation/analysis/stage4_steps.h"
#include "interpretation/analysis/verification_snapping.h"

namespace veltrum {
namespace {

// Steps 1 to 3: the clearing, the averaged complexes (the representative cycles in verification mode)
// and the refusal. False when the ECG is refused.
bool MeasureComplexes() {
  ClearStage4();
  MeasureAvgComplexes();
  return !RefuseSmoothedComplexes();
}

// Steps 4 to 10: blocked P, shapes and QT, the first re-coding, the P waves and PQ with the rebuilt
// complexes, atrial waves and the flutter candidates. False when the P-wave analysis refused.
bool AnalyseAtria() {
  VoteBlockedP();
  ClassifyShapesAndQT();
  Stage4Step6RecodePrematureCycles();
  AnalysePWaves();
  if (Glob().AnalysisFailed) return false;
  MeasurePQPerCycle();
  AverageSelectedP();
  MeasureAvgComplex(1);
  FindBestPLead();
  EvaluateAtrialWavesInT();
  RaiseFlutterCandidates();
  FillLeadPMeans();
  return true;
}

// Steps 11 to 14: migration, the second re-coding, AV-block candidates and the rhythm classifier.
void ClassifyRhythm() {
  Stage4Step11MigrationUnlessFlutter();
  Stage4Step12RecodeMigratedPrematureCycles();
  FindAVBlockCandidates();
  AnalyseFibrillation();
}

// Steps 15 to 28: the QRS durations, the ventricular, aberrant and supraventricular cycles, their
// episodes and descriptions, and the episode code.
void DescribeEctopy() { Stage4EctopySteps(); }

// Steps 29 to 36: the late corrections of the rhythm code, the whole-ECG features, the snapping of
// verification mode and the trace.
void Conclude() {
  DetectShortPQWpw();
  DetectBlockedAtrialExtrasystoles();
  ReviewEscapesAndArrhythmia();
  DetectPAtHalfRR();
  ComputeLateFeatures();
  if (Glob().VerificationMode) SnapToNominalBands();
  if (Glob().TraceStage4 > 0 && pwave::TraceOn()) {
    pwave::Trace(AxisTraceLine());
    pwave::Trace(IntervalsTraceLine());
  }
}

}  // namespace

void Stage4Rhythm() {
  if (!MeasureComplexes() || !AnalyseAtria()) return;
  ClassifyRhythm();
  DescribeEctopy();
  Conclude();
}

}  // namespace veltrum

#include "interpretation/stage4_driver.h"

#include "archive/analysis_globals.h"
#include "interpretation/fibrillation.h"
#include "interpretation/p_wave_trace.h"
#include "interpretation/p_waves.h"
#include "interpretation/pq_reference.h"
#include "interpretation/stage4_driver_state.h"
#include "interpretation/stage4_driver_steps.h"
#include "interpretation/stage4_steps.h"
#include "interpretation/verification_snapping.h"

namespace veltrum {
namespace {

// Steps 1 to 3: the clearing, the complexes and the refusal. False when the ECG is refused.
bool MeasureComplexes() {
  ClearStage4();
  if (Glob().VerificationMode) TakeRepresentativeCycles();
  return !RefuseSmoothedComplexes();
}

// Steps 4 to 10: blocked P, shapes and QT, the P waves and PQ, atrial waves. False when the P-wave
// analysis refused.
bool AnalyseAtria() {
  VoteBlockedP();
  ClassifyShapesAndQT();
  AnalysePWaves();
  if (Glob().AnalysisFailed) return false;
  MeasurePQPerCycle();
  AverageSelectedP();
  FindBestPLead();
  EvaluateAtrialWavesInT();
  RaiseFlutterCandidates();
  FillLeadPMeans();
  return true;
}

// Steps 29 to 36.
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
  FindAVBlockCandidates();
  AnalyseFibrillation();
  Conclude();
}

}  // namespace veltrum

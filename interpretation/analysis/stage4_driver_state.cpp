/*
 * Keeps the driver's single state object and puts stage 4 back to its start values before an ECG
 * is measured. The clearing handles the measurement record first, then replaces each unit's state
 * with a freshly constructed one. The units share these objects through accessor functions, so
 * results left in one would be read by the next analysis.
 */
#include "interpretation/analysis/stage4_driver_state.h"

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/av_conduction_state.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_state.h"

namespace veltrum {
namespace {

// TC columns 1..41 of every row, the lead limits, TP and the findings' start values.
void ClearMeasurementResults(TMeasRec& m) {
  for (int r = 0; r <= 12; ++r)
    for (int c = pmPPlus; c <= pmNormD; ++c) m.TC[r][c] = 0;
  for (int n = 1; n <= 12; ++n) {
    m.TC[n][pmNormE] = LeadFactors1[n];
    m.TC[n][pmNormD] = -LeadFactors2[n];
  }
  FillAll(m.TP, std::int16_t{0});
  // Start value 1 reads as "not found" in later steps, which test these findings with < 2 or > 1.
  for (int j = ftSex; j <= ftAVRatio; ++j) m.Tp0[j] = j <= ftRhythm ? 0 : 1;
  m.Tp0[ftElectricalPosition] = m.Tp0[ftTransitionZone] = m.Tp0[ftConstitution] = 0;
}

}  // namespace

Stage4DriverState& Stage4() {
  static Stage4DriverState s;
  return s;
}

void ClearStage4() {
  AnalysisGlobals& g = Glob();
  g.TraceStage4 = 1;
  ClearMeasurementResults(g.CurMeas);
  Stage4() = Stage4DriverState{};
  Fibrillation() = FibrillationState{};
  Migration() = MigrationState{};
  PWaves() = PWaveState{};
  AvConduction() = AvConductionState{};
  Ectopy() = EctopyState{};
  // Has to follow the reset of the driver's state above, which sets this count to 0.
  Stage4().RecordSamplesPerRow = g.SamplesPerRow;
}

}  // namespace veltrum

#pragma once
// State of the stage-4 driver: the rhythm and episode candidates that the stage-4 units raise, the
// blocked P waves agreed per row, the atrial-wave sums, the QRS durations in seconds and the results of
// comparing ventricular extrasystoles with the averaged complex. One instance, reached through Stage4().
//
// What stage 4 reads of the measurement keeps the measurement's names (measurement/common/analysis_arrays.h,
// archive/analysis_globals.h): RRNormal is the mean RR over two consecutive normal cycles; AvgOnsetPos
// the QRS onset inside the averaged complex, from which the agreed offsets Op1..Op20 are counted;
// RefLead, RefLeadPoint and RefWaveOffset place the averaging window in a cycle; RowQrsDur is the
// row's QRS width per cycle; QrsAmp, RAmp and SAmp are a cycle's QRS swing, R height and S depth;
// PApexInT and RowPApexInT the position of a P wave hidden in the T of a cycle (PAmpInT is never
// negative); trep_p the last contribution of the atrial-wave search to trepet; CycWideClass and
// WideQrsClass the amplitude group of a cycle and of the last cycle classified.
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

using RowCycle30 = CheckedArray2<std::int16_t, 1, 2, 1, 30>;  ///< [row][cycle 1..30]
using RowCycle40 = CheckedArray2<std::int16_t, 1, 2, 1, 40>;  ///< [row][cycle 1..40]
using RowCycleReal30 = CheckedArray2<double, 1, 2, 1, 30>;

struct Stage4DriverState {
  /// One candidate per rhythm code 0..15 (RhythmNames), non-zero = raised; entry 11 also counts the
  /// Wenckebach patterns of the sinoatrial-block search.
  CheckedArray<std::uint8_t, 0, 15> RhythmCand{};
  /// One candidate per episode code 1..6 (EctopicRhythmNames), then 7, 8, 9 for right-block, left-block
  /// and WPW episodes; non-zero = raised.
  CheckedArray<std::uint8_t, 1, 9> EpisodeCand{};
  RowCycle30 RowBlockedP{};    ///< position of a blocked P wave agreed by several leads; 0 = none
  double PAmpTotal = 0;        ///< sum of P+ and P- (mm) of the averaged complexes over the 12 leads
  double PAmpSteady = 0;       ///< the same over the leads without frequent P waves inside T
  RowCycleReal30 QrsDurSec{};  ///< QRS duration of each cycle, s
  double QrsDurMean = 0;       ///< its mean over the normal cycles, s
  // A ventricular extrasystole against the averaged complex: 1 when its wave amplitudes and QRS widths
  // resemble the lead means (0 when they differ); the summed grades; the leads with a different and
  // with a similar QRS.
  RowCycle40 AmpDiffLeads{}, QrsGradeSum{}, QrsDiffLeads{}, QrsSameLeads{};
  /// Samples per lead of the recording as stage 4 found it. The averaged complexes set SamplesPerRow to
  /// the buffer length (the complexes lie behind the record); a search inside the cycles stays within
  /// this count.
  std::int16_t RecordSamplesPerRow = 0;
  friend bool operator==(const Stage4DriverState&, const Stage4DriverState&) = default;
};

/// The one instance of the driver's state.
Stage4DriverState& Stage4();

/// The clearing that opens stage 4. In the measurement record: TC columns 1..41 of rows 0..12 := 0,
/// then columns 40 and 41 of each lead := its ST elevation and depression limits (LeadFactors1,
/// -LeadFactors2); columns 42..44 keep their values; TP := 0; Tp0[1..6] := 0, Tp0[7..34] := 1, then
/// Tp0[10], Tp0[15], Tp0[16] := 0. The stage-4 trace level := 1. Every stage-4 unit's state (driver,
/// fibrillation, migration, P waves, AV conduction, ectopy) goes back to its start values, so nothing
/// of the previous ECG reaches this one; then RecordSamplesPerRow := SamplesPerRow. Called once per
/// analysis, before the averaged complexes are measured. The measurement's tables are not touched.
void ClearStage4();

}  // namespace veltrum

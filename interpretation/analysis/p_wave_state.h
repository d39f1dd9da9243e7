#pragma once
// State of the P-wave analysis: the cycles used for P waves and PQ, the PQ and P duration of every
// cycle, their extremes, the P template of the row's two most similar cycles, the reference PQ with its
// support, the per-lead reference P values, the cycles chosen for the rebuilt averaged complexes, and
// the P positions and P-P intervals. Units: amplitudes in mm (10 mm = 1 mV), durations in s, positions
// and intervals in samples. One instance, reached through PWaves().
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

using RowCycleSec30 = CheckedArray2<double, 1, 2, 1, 30>;     ///< [row][cycle 1..30], seconds
using RowCycleInt30 = CheckedArray2<std::int16_t, 1, 2, 1, 30>;
using LeadReal12 = CheckedArray<double, 1, 12>;
using LeadInt12 = CheckedArray<std::int16_t, 1, 12>;

struct PWaveState {
  // The cycles used for P waves and PQ.
  RowCycleInt30 PCycleUsed{};                  ///< 1 = the cycle is used for P and PQ
  CheckedArray<std::int16_t, 1, 2> PCycleCount{};  ///< such cycles per row

  // Per cycle.
  RowCycleSec30 CyclePQ{}, CyclePDur{};  ///< PQ and P duration of the cycle
  RowCycleSec30 CyclePQWeight{};         ///< support of the cycle's PQ; 0 = none found
  RowCycleInt30 CyclePPos{};             ///< P position of the cycle
  RowCycleInt30 CyclePPInterval{};       ///< P-P interval from the cycle to the next

  // Largest, second largest, smallest and second smallest non-zero cycle PQ and P duration.
  double PQMax1 = 0, PQMax2 = 0, PQMin1 = 0, PQMin2 = 0;
  double PDurMax1 = 0, PDurMax2 = 0, PDurMin1 = 0, PDurMin2 = 0;
  /// Mean duration of the narrow P waves when the wide ones sit on the preceding T; 0 otherwise.
  double NarrowPDur = 0;

  // P template of the row's two most similar cycles; PairFlag 1.0 where set.
  LeadReal12 PairPPlus{}, PairPMinus{}, PairFlag{};

  double RefPQ = 0;        ///< reference PQ of the ECG; 0 = none found
  double RefPQWeight = 0;  ///< its support

  // Per lead: the reference P cycle's similar cycles and the lead's reference P values.
  LeadInt12 LeadPSimilar{};
  LeadReal12 LeadPPlusMean{}, LeadPMinusMean{}, LeadPDurMean{};

  // The rebuilt averaged complexes.
  CheckedArray2<std::uint8_t, 1, 2, 1, 4> ChosenPCycles{};  ///< chosen cycles of the row; 0 = empty slot
  LeadInt12 LeadPCycles{};                                  ///< cycles in the lead's rebuilt complex

  double PWaveDur = 0;       ///< P duration of the ECG
  std::int16_t PPMean = 0;   ///< typical P-P interval (the medoid of the intervals)
  std::int16_t PPMin = 0;    ///< smallest P-P interval confirmed by a second one
  friend bool operator==(const PWaveState&, const PWaveState&) = default;
};

/// The one instance of the P-wave analysis's state.
PWaveState& PWaves();

/// What the P-wave analysis clears at its start: per cycle CyclePQ, CyclePDur, CyclePQWeight, CyclePPos
/// and CyclePPInterval; PPMean, PPMin, RefPQ, RefPQWeight, PWaveDur, NarrowPDur; per lead LeadPPlusMean,
/// LeadPMinusMean, LeadPDurMean, LeadPSimilar, PairPPlus, PairPMinus and PairFlag. LeadPDurMean is
/// cleared too, though the reference P search sets it: the averaged complexes' second pass reads it for
/// leads without a reference P, which must not keep the previous ECG's. The usable-cycle marks and the
/// extremes stay; the analysis's own steps set them per row and per pass.
void ClearPWaveAnalysis();

}  // namespace veltrum

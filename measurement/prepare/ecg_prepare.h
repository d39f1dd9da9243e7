#pragma once
// Preparation of one stored examination for the analysis: copies its records, lead table and samples
// into the analysis globals, derives the recording's shape (channels per row, rows, samples per lead),
// filters each row (5-sample interference smoothed away, QRS restored from the unfiltered signal minus
// an interference estimate, clipping, spike repair), runs the first R-peak search, estimates every
// lead's noise and hands the filtered ECG back to the examination.
#include <cstdint>

#include "measurement/prepare/ecg_filters.h"
#include "measurement/prepare/noise_estimate.h"

namespace veltrum {

class TPacientInfo;

/// Samples per lead of an ECG type: 0 -> 800, 2 -> 1300, 3 -> 1250, 1 and any other value -> 2500.
int SamplesOfEcgType(int ecgType);

/// Prepares MainDB()->Pacient(), or MainDB()->Pacient4Di() when Compare; filters when Filter.
void PrepareEcg(bool Filter, bool Compare);

/// Prepares src (the steps of PrepareEcg after the choice of the examination). A lead table whose
/// channels per row are neither 6 nor 12 is refused: AnalysisFailed, RowCount 0, nothing filtered.
void PrepareEcgFrom(TPacientInfo& src, bool Filter);

/// Filters one row of a recording whose ECG type is not 0: smoothing, first R-peak search, noise,
/// QRS restoration, final smoothing, then RemoveSpikes(12). Nothing on a diagnosis code 21.
void PrepareRow(int row);

}  // namespace veltrum

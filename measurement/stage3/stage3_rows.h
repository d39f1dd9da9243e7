#pragma once
// Row helpers shared by the stage-3 driver, the agreement and the cycle selection: the cycles the
// per-cycle tables hold and the leads of a row in channel order.
#include <algorithm>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {

/// Largest cycle number of the per-cycle result tables.
constexpr int kStage3Cycles = 30;

/// Cycles of `row` that stage 3 describes: 1 .. Cikl, at most 30.
inline int Stage3CycleCount(int row) { return std::min<int>(Arrays().Cikl[row], kStage3Cycles); }

/// Rows of the recording, at most 2.
inline int Stage3RowCount() { return std::clamp<int>(Glob().RowCount, 0, 2); }

/// Lead of channel c (1..LeadsPerRow) of `row`.
inline int RowLead(int row, int c) { return LeadOfColumn(row, c, Glob().LeadsPerRow); }

/// Lead at place p of the row's processing order; 0 for an unwritten slot.
inline int OrderLead(int row, int p) {
  const int lead = Arrays().Porad[row][p];
  return lead >= 1 && lead <= 12 ? lead : 0;
}

/// Reference point k of `lead` in cycle `cycle`; 0 for cycle 0 or a cycle past the table.
inline int StoredPt(int lead, int cycle, int k) {
  return cycle >= 1 && cycle <= kStage3Cycles ? Arrays().RefPts[lead][cycle][k] : 0;
}

}  // namespace veltrum

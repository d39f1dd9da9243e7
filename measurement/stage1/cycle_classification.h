#pragma once
// Classification of the cycles of a row against the row's mean RR and each lead's typical complex:
// ectopic-like (Eks 4), excluded (Eks 3), or single leads excluded (isk 3, second pass only); and the
// row's mean RR over the intervals between usable cycles.
namespace veltrum {

/// Classes cycle k of row r; may set Eks[r][k] to 3 or 4, Ekstr to 1 and isk[n][k] to 3.
void ClassifyCycles(int row, int cycle);

/// RR_[r] := rounded mean of the row's usable intervals; unchanged when none qualifies.
void MeanRowRR(int row);

}  // namespace veltrum

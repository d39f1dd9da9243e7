#pragma once
// The T end of one cycle of one row (FindTEndQT): every lead of the row looks for the turning points of
// its T wave in Sig after the QRS, chooses the apex and tracks the falling slope to where it flattens
// (TrackTSlope); the leads then agree on one T end. A QRS that falls on the T wave of a premature cycle
// gets its T end from the raw signal's return to the onset level instead. Writes Xt[row, k] and
// CycleQT[row, k], may set Eks[row, k] := 3 and move X6[row, k+1] onto the T end.
// Heights are taken above the lead's isoline line through the samples 3 before this and the next onset.

namespace veltrum {

/// T end and QT of cycle k of the row.
void FindTEndQT(int row, int cycle);

}  // namespace veltrum

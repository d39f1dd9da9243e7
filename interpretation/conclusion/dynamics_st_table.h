#pragma once
// The ST/T table of the dynamics section: the ST, T+ and T- values of the earlier and the current ECG
// in the leads where an ST-T statement of the dynamics found its changes.
//
// The leads come from the ST-T statements of the print order above level 2 (68, 74, 75, 84, 85: class
// 2; 76, 81: class 1 when none is set): the found leads of each part whose zone is present for the
// statement (a dynamics compound, the compounds and changes of a dynamics count that hold, a change).
// A lead stays when one of its three columns changed, d = current - earlier against the earlier
// value e: (|d| > 0.5 and |d| > e / 5) or (|d| >= 0.4 and |d| > e / 6). The table:
//
//   "0", "Отв.|   ST    |    T+   |    T-   |", "    |было|стал|было|стал|было|стал|",
//   per lead " " + its name in 3 + per column "|" + earlier "|" current (width 4, 1 decimal) or
//   "    |    " for an unmarked column, and "|"; then "1".

namespace veltrum {

/// Gathers the table's leads into DynamicsText().TableLeads and sets DynStatus[2].
void CollectStTLeads();

/// Writes the table when DynStatus[2] is set and a lead with a marked change remains.
void WriteStTTable();

}  // namespace veltrum

#pragma once
// The stage-4 driver: turns the cycles, classes and per-cycle measurements of stages 1 to 3 into the
// measurement record CurMeas (averaged complexes of each lead, whole-ECG values, the 34 findings) by
// running the stage-4 procedures in a fixed order with its own rules between them.

namespace veltrum {

/// Stage 4 of the analysis, after stages 1 to 3 succeeded. Refuses (AnalysisFailed, one line in the
/// conclusion file) when three leads have a smoothed complex, or when the P-wave analysis refuses.
void Stage4Rhythm();

}  // namespace veltrum

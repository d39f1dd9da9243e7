#pragma once
// Clean-up of the nine QRS points of one lead and cycle before the QRS span is copied into Sig: points
// that lie too close in amplitude (closer than the lead's noise allows) or on neighbouring samples are
// merged, so that small notches of noise do not count as waves. Reads AnalysisECG and Trem.

namespace veltrum {

/// Merges close QRS points of the lead in cycle k (Qn, Q0, R3, S1, R, S0, R2, S2, ST).
void MergeQrsPoints(int lead, int cycle);

}  // namespace veltrum

#pragma once
// R-peak search of one row: scans every lead of the row for R candidates, lets the leads vote on the
// beats, orders the leads by R height, aligns every lead's candidate list with the row's beats (entry k
// of each lead belongs to beat k) and searches the gaps of a lead around the beat once more.
#include <cstdint>

namespace veltrum {

/// Searches row `row` (1..2) of AnalysisECG. detail is 0 from the preparation and 1 from stage 1.
/// Fills the candidate tables, PeakCnt, DW, HR0, HS0, RLeadOrder[row], Cikl[row], BeatPos, PeakBeat
/// and R_R; sets AnalysisFailed when the row has no usable lead, or when its channel count is neither
/// 6 nor 12 (the tables are laid out for these only).
void FindRPeaks(std::uint8_t detail, int row);

}  // namespace veltrum

#pragma once
// Noise (tremor) level of one lead between two positions: the mean rise and fall of the small
// alternating waves of AnalysisECG there, in signal units; 0 when not measurable.
#include <cstdint>

namespace veltrum {

/// The stepping position that NextMinimum and NextMaximum share, and the end of the window.
struct NoiseWalk {
  int lead = 1;
  int pos = 0;  ///< shared stepping position
  int to = 0;   ///< the window's last position (To)
};

/// Next local minimum after start; samples <= -900 are passed over without being counted.
int NextMinimum(NoiseWalk& w, int start);
/// Next local maximum after start (the mirror of NextMinimum, without the rule for equal samples).
int NextMaximum(NoiseWalk& w, int start);

/// Sets Trem[lead] from the samples from..to of AnalysisECG; 0 for a window shorter than 30 samples or
/// fewer than 3 valid waves. Leaves the largest wave found in RWork.
void EstimateNoise(int from, int to, int lead);

}  // namespace veltrum

#pragma once
// Filters of the analysis signal AnalysisECG (samples 1..SamplesPerRow; the samples behind stay as
// loaded): the 800-sample row filter, clipping and one-sample spike repair, the display smoothing.
#include <cstdint>

namespace veltrum {

/// True when a diagnosis code of the analysed examination (AnIsh.kd1, kd2) is 21: such ECGs are
/// analysed and shown unfiltered.
bool FiltersDisabled();

/// Filters one row of an 800-sample recording (ECG type 0): a weighted 5-point mean that cancels the
/// period-4 and period-2 interference, with the sharp parts (the QRS) kept at full bandwidth minus the
/// period-4 estimate; then RemoveSpikesShort(row).
void PrepareRowShort(int row);

/// Clips to -900..900 and repairs one-sample spikes in leads 1..count, samples 5..N-6.
void RemoveSpikes(std::uint8_t count);

/// The same for the leads of one row of an 800-sample recording, samples 5..N-5.
void RemoveSpikesShort(int row);

/// 4-point mean and spike repair of leads 1..count, for display; nothing on a diagnosis code 21.
void SmoothForView(std::uint8_t count);

}  // namespace veltrum

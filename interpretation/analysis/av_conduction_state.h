#pragma once
// State of the blocked-P and AV-conduction unit: the counters of its conduction findings. One
// instance, reached through AvConduction(); cleared when stage 4 opens.
#include <cstdint>

namespace veltrum {

struct AvConductionState {
  std::uint8_t BlockedBeats = 0;     ///< AV-conduction findings of the ECG
  std::int16_t RowBlockedBeats = 0;  ///< non-conducted P waves with a large P inside T, in the row examined
  friend bool operator==(const AvConductionState&, const AvConductionState&) = default;
};

/// The one instance of the AV-conduction unit's state.
AvConductionState& AvConduction();

}  // namespace veltrum

/*
 * Builds the shared conduction counters, zeroed, on the first call; later calls return the same
 * object.
 */
#include "interpretation/analysis/av_conduction_state.h"

namespace veltrum {

AvConductionState& AvConduction() {
  static AvConductionState s;
  return s;
}

}  // namespace veltrum

/*
 * Builds the classifier's state on first call; every caller then shares that mutable object.
 */
#include "interpretation/analysis/fibrillation_state.h"

namespace veltrum {

FibrillationState& Fibrillation() {
  static FibrillationState s;
  return s;
}

}  // namespace veltrum

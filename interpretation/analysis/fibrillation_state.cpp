#include "interpretation/fibrillation_state.h"

namespace veltrum {

FibrillationState& Fibrillation() {
  static FibrillationState s;
  return s;
}

}  // namespace veltrum

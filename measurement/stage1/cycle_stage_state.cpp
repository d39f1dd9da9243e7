#include "measurement/cycle_stage_state.h"

namespace veltrum {

CycleStageState& CycleState() {
  static CycleStageState s;
  return s;
}

}  // namespace veltrum

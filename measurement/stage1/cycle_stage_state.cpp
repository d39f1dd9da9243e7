/*
 * Creates the stage's one shared state on the first call.
 */
#include "measurement/stage1/cycle_stage_state.h"

namespace veltrum {

CycleStageState& CycleState() {
  static CycleStageState s;
  return s;
}

}  // namespace veltrum

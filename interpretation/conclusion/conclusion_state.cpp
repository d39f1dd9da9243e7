#include "interpretation/conclusion_state.h"

namespace veltrum {

ConclusionWriterState& ConclusionWriter() {
  static ConclusionWriterState s;
  return s;
}

}  // namespace veltrum

/*
 * Holds the single conclusion-writer state, built on first call and shared by reference.
 */
#include "interpretation/conclusion/conclusion_state.h"

namespace veltrum {

ConclusionWriterState& ConclusionWriter() {
  static ConclusionWriterState s;
  return s;
}

}  // namespace veltrum

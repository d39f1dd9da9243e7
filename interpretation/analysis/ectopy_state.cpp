/*
 * Holds the single shared ectopy state, built on first use.
 */
#include "interpretation/analysis/ectopy_state.h"

namespace veltrum {

EctopyState& Ectopy() {
  static EctopyState s;
  return s;
}

}  // namespace veltrum

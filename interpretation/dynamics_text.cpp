#include "interpretation/dynamics_text.h"

namespace veltrum {

void WriteDynamics() {}

}  // namespace veltrum

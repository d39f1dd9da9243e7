#pragma once
// Stage 2 values of veltrum-tool analyze: per cycle "t_end" (Xt) and "qt" (CycleQT, 0 = none), and
// "typical_qt", "normal_qt" (samples) and "atrial" (rate, trepet, trep_s, trep_p, amplitudes per lead).
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// Adds the values to the analyze output whose rows already hold the stage-1 cycles.
void AddStage2Values(nlohmann::ordered_json& out);

}  // namespace veltrum::tool

#pragma once
// The "p_waves" object of veltrum-tool analyze: the P-wave state as stage 4 leaves it after its P-wave
// step (seconds and samples as the analysis keeps them).
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// {"ref_pq", "ref_pq_weight", "p_dur", "narrow_p_dur", "pp_mean", "pp_min", "rows": [{"row",
/// "count", "chosen", "cycles": [{"used", "pq", "pq_weight", "p_dur", "p_pos", "pp"}]}]}; one cycle
/// entry per cycle of the row (at most 30), in cycle order.
nlohmann::ordered_json PWavesJson();

}  // namespace veltrum::tool

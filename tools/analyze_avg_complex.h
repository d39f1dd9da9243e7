#pragma once
// What veltrum-tool analyze prints of the measurement record that stage 4 leaves.
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// "cur_meas" of the measurement record as it stands: {"tc": [rows 0..12 as {"row", "lead" (name, ""
/// for row 0), "pmPPlus" .. "pmTremor"}], "tp": {lead name: [15 shape codes]}, "tp0": {"ftSex" ..
/// "ftAVRatio"}}.
nlohmann::ordered_json CurMeasJson();

}  // namespace veltrum::tool

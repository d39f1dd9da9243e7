#pragma once
// What veltrum-tool analyze runs and prints of stage 4 right after stage 3: the clearing that opens
// it and the measurement of the averaged complexes, until the stage-4 driver runs them itself.
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// Runs the stage-4 clear and the averaged complexes (driver steps 1 and 2), then sets "stage" to
/// "avg_complex" and adds "cur_meas": {"tc": [rows 0..12 as {"row", "lead" (name, "" for row 0),
/// "pmPPlus" .. "pmTremor"}], "tp": {lead name: [15 shape codes]}, "tp0": {"ftSex" .. "ftAVRatio"}}.
void AddAvgComplexValues(nlohmann::ordered_json& out);

/// "cur_meas" of the measurement record as it stands.
nlohmann::ordered_json CurMeasJson();

}  // namespace veltrum::tool

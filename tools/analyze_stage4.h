#pragma once
// What veltrum-tool analyze runs and prints of the stage-4 steps of shape codes, QT, axis and AV
// conduction, until the stage-4 driver runs them itself.
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// Right after the averaged complex (and its refusal test): the blocked-P vote, then the shape codes
/// and the QT of the ECG (driver steps 4 and 5).
void RunShapeAndQTSteps();

/// After the P-wave analysis: the AV-block candidates, then the late whole-ECG values, the T code
/// under noise and the heart-rate class (driver steps 13 and 34).
void RunConductionAndLateSteps();

/// Adds "blocked_p" to every printed cycle of every row: PPosBlocked of leads 1..12 (0 = none).
void AddBlockedP(nlohmann::ordered_json& rows);

}  // namespace veltrum::tool

#pragma once
// What veltrum-tool analyze runs and prints of the stage-4 steps around the ectopic beats (premature
// cycles, P migration, transient blocks, aberrancy, episodes, extrasystole descriptions), in the
// driver's order, until the stage-4 driver runs them itself.
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// Before the P-wave analysis: the first re-coding of premature cycles (driver step 6).
void RunPrematureCycleStep();

/// After the atrial-wave steps: the P migration and the second re-coding (driver steps 11 and 12).
void RunMigrationSteps();

/// After the rhythm choice: the QRS durations to the supraventricular description (driver steps 15
/// to 28).
void RunEctopySteps();

/// Adds to every printed cycle of every row "mig_mark" (MigMark) and "class" (the cycle's code as
/// stage 4 left it), and at record level "izm_pq" (IzmPq) and "episode_candidates" (EpisodeCand 1..9,
/// 0 or 1).
void AddEctopyValues(nlohmann::ordered_json& out);

}  // namespace veltrum::tool

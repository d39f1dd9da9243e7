/*
 * Runs groups of stage-4 ectopy steps on the shared analysis state and copies their results into
 * the printed object. The run functions pass nothing on directly: later steps and AddEctopyValues
 * read the state left before them.
 */
#include "tools/analyze_ectopy.h"

#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "interpretation/analysis/stage4_ectopy_steps.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum::tool {

void RunPrematureCycleStep() { Stage4Step6RecodePrematureCycles(); }

void RunMigrationSteps() {
  Stage4Step11MigrationUnlessFlutter();
  Stage4Step12RecodeMigratedPrematureCycles();
}

void RunEctopySteps() { Stage4EctopySteps(); }

void AddEctopyValues(nlohmann::ordered_json& out) {
  for (auto& row : out["rows"]) {
    const int r = row["row"].get<int>();
    int k = 0;
    // Printed cycles carry no number, so their position, counted from 1, is the table index.
    for (auto& cycle : row["cycles"]) {
      if (++k > 30) break;  // the per-cycle tables of stage 4 hold 30 cycles
      cycle["class"] = Arrays().Eks[r][k];
      cycle["mig_mark"] = Migration().MigMark[r][k];
    }
  }
  out["izm_pq"] = Migration().IzmPq;
  auto cand = nlohmann::ordered_json::array();
  // Any nonzero mark is printed as 1.
  for (int k = 1; k <= 9; ++k) cand.push_back(Stage4().EpisodeCand[k] != 0 ? 1 : 0);
  out["episode_candidates"] = cand;
}

}  // namespace veltrum::tool

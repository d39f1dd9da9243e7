/*
 * Runs two pairs of stage-4 steps, in the order given, and prints the blocked-P positions they
 * work with.
 */
#include "tools/analyze_stage4.h"

#include "interpretation/analysis/stage4_steps.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum::tool {

void RunShapeAndQTSteps() {
  VoteBlockedP();
  ClassifyShapesAndQT();
}

void RunConductionAndLateSteps() {
  FindAVBlockCandidates();
  ComputeLateFeatures();
}

void AddBlockedP(nlohmann::ordered_json& rows) {
  const AnalysisArrays& a = Arrays();
  for (auto& row : rows) {
    int k = 0;
    for (auto& cycle : row["cycles"]) {
      ++k;
      auto leads = nlohmann::ordered_json::array();
      // The table has no row index: cycle k of either row prints the same twelve values.
      for (int l = 1; l <= 12; ++l) leads.push_back(a.PPosBlocked[l][k]);
      cycle["blocked_p"] = leads;
    }
  }
}

}  // namespace veltrum::tool

/*
 * Prints the P-wave state of stage 4 as JSON: values for the whole ECG, then a table per row. It
 * reads shared state and changes nothing, so it has to be called after the P-wave step has filled
 * that state.
 */
#include "tools/analyze_p_waves.h"

#include <algorithm>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_state.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;

Json RowJson(int r) {
  const PWaveState& p = PWaves();
  Json chosen = Json::array();
  for (int s = 1; s <= 4; ++s) chosen.push_back(p.ChosenPCycles[r][s]);
  Json cycles = Json::array();
  // A row may have more beats than are printed: 34 cycles give 30 entries, and a row without
  // cycles gives an empty list.
  const int n = std::min<int>(Arrays().Cikl[r], 30);
  for (int k = 1; k <= n; ++k)
    cycles.push_back({{"used", p.PCycleUsed[r][k]},
                      {"pq", p.CyclePQ[r][k]},
                      {"pq_weight", p.CyclePQWeight[r][k]},
                      {"p_dur", p.CyclePDur[r][k]},
                      {"p_pos", p.CyclePPos[r][k]},
                      {"pp", p.CyclePPInterval[r][k]}});
  return {{"row", r}, {"count", p.PCycleCount[r]}, {"chosen", chosen}, {"cycles", cycles}};
}

}  // namespace

Json PWavesJson() {
  const PWaveState& p = PWaves();
  Json rows = Json::array();
  // With no rows to analyse the "rows" array is present but empty.
  for (int r = 1; r <= Glob().RowCount && r <= 2; ++r) rows.push_back(RowJson(r));
  return {{"ref_pq", p.RefPQ},        {"ref_pq_weight", p.RefPQWeight}, {"p_dur", p.PWaveDur},
          {"narrow_p_dur", p.NarrowPDur}, {"pp_mean", p.PPMean},       {"pp_min", p.PPMin},
          {"rows", rows}};
}

}  // namespace veltrum::tool

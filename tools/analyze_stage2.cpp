/*
 * Adds the stage-2 measurements to an output object that already holds the stage-1 rows and
 * cycles, matching them by row number and cycle position.
 */
#include "tools/analyze_stage2.h"

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage2/repol_stage_state.h"
#include "platform/codepage.h"
#include "platform/rounding.h"

namespace veltrum::tool {

void AddStage2Values(nlohmann::ordered_json& out) {
  const AnalysisArrays& a = Arrays();
  const RepolStageState& s = RepolState();
  for (auto& row : out["rows"]) {
    const int r = row["row"].get<int>();
    int k = 0;
    for (auto& c : row["cycles"]) {
      // Counted up before use, since cycle 1 is the first; index 0 of Xt is the T end before it,
      // printed on the row below.
      ++k;
      c["t_end"] = a.Xt[r][k];
      c["qt"] = s.CycleQT[r][k];
    }
    row["t_end_before_first"] = a.Xt[r][0];
  }
  out["typical_qt"] = s.TypicalQT;
  // Seconds become samples at 250 per second: 0.4 s gives 100.
  out["normal_qt"] = RoundHalfEven(Arrays().QTNorm * 250);  // stage 4 puts the measured QT into QTNormSamples
  nlohmann::ordered_json amps = nlohmann::ordered_json::object();
  for (int l = 1; l <= 12; ++l) amps[codepage::Ansi1251ToUtf8(LeadNames()[l].Str())] = a.AtrAmp[l];
  out["atrial"] = {{"rate", a.AtrialRate}, {"trepet", a.trepet}, {"trep_s", a.trep_s}, {"trep_p", a.trep_p},
                   {"amplitudes", amps}};
  out["stage"] = "stage2";
}

}  // namespace veltrum::tool

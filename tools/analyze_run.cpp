/*
 * Collects what a finished run leaves: the lines of the conclusion file and the rhythm and
 * interval values of stage 4, the latter added to an object the caller has already begun.
 */
#include "tools/analyze_run.h"

#include <fstream>

#include "archive/analysis_globals.h"
#include "archive/records.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/rounding.h"

namespace veltrum::tool {

using Json = nlohmann::ordered_json;

Json ZaklLines(const std::string& dir) {
  Json lines = Json::array();
  std::ifstream f(ResolveInFolder(dir, files::kZakl), std::ios::binary);
  std::string line;
  // A file that did not open ends the loop at once, giving an empty array. Binary mode keeps the
  // '\r' of each line end, hence its removal.
  while (f && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(codepage::Ansi1251ToUtf8(line));
  }
  return lines;
}

void AddStage4Values(Json& out) {
  out["stage"] = "stage4";
  Json cand = Json::array();
  for (int k = 0; k <= 15; ++k) cand.push_back(static_cast<int>(Stage4().RhythmCand[k]));
  out["rhythm_candidates"] = cand;
  const auto& tc = Glob().CurMeas.TC[0];
  // Seconds on the 4 ms grid, some with the 2 ms added to a short PQ: whole ms after rounding.
  const auto ms = [&tc](int col) { return tc[col] > 0 ? Json(RoundHalfEven(tc[col] * 1000)) : Json(); };
  // A stored 0.16 s prints as 160; zero or less becomes null.
  out["global"] = {{"p_ms", ms(pmPDur)}, {"pr_ms", ms(pmPQ)}, {"qrs_ms", ms(pmQRS)}, {"qt_ms", ms(pmQT)}};
}

}  // namespace veltrum::tool

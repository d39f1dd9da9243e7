#pragma once
// veltrum-tool analyze: what the whole analysis run leaves, besides the stages' own tables: every line
// of the conclusion file, the rhythm candidates and the whole-ECG intervals of stage 4.
#include <nlohmann/json.hpp>
#include <string>

namespace veltrum::tool {

/// Every line of t_zakl.txt in dir, tag lines included, converted to UTF-8; empty when it is missing.
nlohmann::ordered_json ZaklLines(const std::string& dir);

/// After stage 4: "stage" := "stage4", "rhythm_candidates" (RhythmCand 0..15 as stored: 0 = not raised; entry 11 counts the Wenckebach
/// patterns), and "global"
/// with P, PR, QRS and QT in ms from CurMeas.TC[0] columns 24, 25, 28, 29 (null where 0).
void AddStage4Values(nlohmann::ordered_json& out);

}  // namespace veltrum::tool

#pragma once
// veltrum-tool analyze DIR N --compare M: examination M of the same archive is the earlier ECG of a
// comparison. It is analysed first, in the analysis driver's order (interpretation/conclusion/comparison_order.h),
// then N is prepared again and analysed with CompareMode 2, so that N's conclusion carries the dynamics
// section ("conclusion"."dynamics"). Printed besides N's own fields:
//   "compare": {"number": M, "failed": the earlier ECG's analysis refused, "levels": {statement: level}
//              for the earlier ECG's levels of 2 or more, as kept for the comparison}
// A number outside the archive, M equal to N, or an examination never stored there is refused before
// anything is written (Russian message, exit code 2); an unreadable one exits 1.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace veltrum {
class TVeltrumECG_DB;
}

namespace veltrum::tool {

struct CompareArgs {
  int Number = 0;
  CLI::Option* Option = nullptr;  ///< --compare, to tell whether it was given
  bool Given() const { return Option != nullptr && Option->count() > 0; }
};

/// Adds --compare M to the analyze command.
void AddCompareOption(CLI::App& cmd, CompareArgs& args);

/// With --compare: checks M against the archive and the current number and loads it as db's compared
/// examination. False when refused: the message is printed, exitCode set and the main database
/// object released.
bool LoadComparedExamination(TVeltrumECG_DB& db, int current, const CompareArgs& args, int& exitCode);

/// With --compare, after N was prepared and the rule base loaded: M analysed as the earlier ECG, then
/// N prepared again. Returns the "compare" object (null without --compare), or nothing when the
/// earlier ECG's files could not be written (reported, exitCode 1, main database object released).
std::optional<nlohmann::ordered_json> AnalyseComparedExamination(TVeltrumECG_DB& db, const std::string& dir,
                                                                 int current, const CompareArgs& args,
                                                                 int& exitCode);

}  // namespace veltrum::tool

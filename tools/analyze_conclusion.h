#pragma once
// The conclusion in `veltrum-tool analyze`: --rules DIR (the rule-base folder, default US beside the
// program) and --english (English phrases for this run). Before the run the rule base is loaded and
// the conclusion settings are taken from the setting keys as the work window takes them; after a
// successful run the conclusion writer runs, the conclusion file is read back as the work window reads
// it, and its parts are added to the printed object:
//   "conclusion": {"main": [{"style": n, "text": ...}], "dynamics": [...], "recommendations": [...]},
//   "result_codes" (the stored codes, in order), "cito", "comment", "levels" ({statement: level} for
//   levels of 2 or more), "electrode_warning", "rule_base" (the load report).
#include <CLI/CLI.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/checked_array.h"

namespace veltrum {
class TVeltrumECG_DB;
}

namespace veltrum::tool {

struct ConclusionArgs {
  std::string Rules;  ///< the rule-base folder; empty: US beside the program
  bool English = false;
};

/// Adds --rules and --english to the analyze command.
void AddConclusionOptions(CLI::App& cmd, ConclusionArgs& args);

/// Loads the rule base and sets RusConclusion and ShowNorma; returns the load report as printed. A rule
/// base that does not load is also reported on stderr (no conclusion can follow).
nlohmann::ordered_json PrepareConclusion(const ConclusionArgs& args);

/// After a successful analysis run (the conclusion file still open): the conclusion written and read
/// back into db; returns the fields to print.
nlohmann::ordered_json ConclusionJson(TVeltrumECG_DB& db, const nlohmann::ordered_json& ruleBase);

/// {statement: level} for the statements of level 2 or more, as "levels" prints them.
nlohmann::ordered_json LevelsJson(const CheckedArray<std::uint8_t, 1, 115>& levels);

}  // namespace veltrum::tool

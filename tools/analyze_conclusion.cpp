/*
 * Loads the rule base ahead of an analysis run and afterwards turns the written conclusion into
 * JSON. PrepareConclusion comes first, because it also fixes the settings the conclusion is
 * written under; its load report is kept by the caller and handed back to ConclusionJson, which
 * prints it with the result. Both work on the analysis globals, so the values read at the end are
 * those the last run left there.
 */
#include "tools/analyze_conclusion.h"
#include "tools/commands.h"

#include <filesystem>
#include <iostream>

#include "archive/analysis_globals.h"
#include "archive/setup_keys.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/codepage.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;

std::filesystem::path DefaultRulesDir() { return ToolFolder() / "US"; }

Json LoadReportJson(const RuleLoadReport& r) {
  Json j;
  j["rule_load_error"] = r.ruleLoadError;
  j["failed"] = Json::array();
  for (const auto& f : r.failed) j["failed"].push_back({{"file", f.file}, {"status", f.status}});
  j["counts"] = Json::object();
  for (const auto& [file, n] : r.counts) j["counts"][file] = n;
  j["dynamics_failed"] = r.dynamicsFailed;
  return j;
}

// The texts are held in code page 1251 and must become UTF-8 here: the JSON library throws when it
// dumps invalid UTF-8.
Json Lines(const DecisionList& list) {
  Json a = Json::array();
  for (const DecisionLine& l : list) a.push_back({{"style", l.style}, {"text", codepage::Ansi1251ToUtf8(l.text)}});
  return a;
}

}  // namespace

void AddConclusionOptions(CLI::App& cmd, ConclusionArgs& args) {
  cmd.add_option("--rules", args.Rules, "rule-base folder (default: US beside the program)");
  cmd.add_flag("--english", args.English, "write the conclusion in English");
}

Json PrepareConclusion(const ConclusionArgs& args) {
  const std::filesystem::path dir = args.Rules.empty() ? DefaultRulesDir() : std::filesystem::path(args.Rules);
  const Json report = LoadReportJson(LoadRuleBase(dir));
  // Without the default rule base the analysis still runs, but the user must learn why no conclusion
  // follows; a folder named on the command line that does not load is refused by the caller.
  if (args.Rules.empty() && report["rule_load_error"].get<int>() != 0)
    std::cerr << "База правил в папке " << dir.string() << " не загружена: заключение не составлено\n";
  // The keys are applied before the English override; in the opposite order the stored setting
  // would replace the --english choice.
  ApplyConclusionKeys();
  if (args.English) Glob().RusConclusion = false;
  return report;
}

// Keys are statement numbers as text: levels 0, 2, 1, 3 for statements 1 to 4 give {"2": 2, "4":
// 3}.
Json LevelsJson(const CheckedArray<std::uint8_t, 1, 115>& levels) {
  Json out = Json::object();
  for (int s = 1; s <= 115; ++s)
    if (levels[s] >= 2) out[std::to_string(s)] = levels[s];
  return out;
}

Json ConclusionJson(TVeltrumECG_DB& db, const Json& ruleBase) {
  Json out;
  // LoadDecision reads back what BuildConclusion has just written, so the lists in db are filled
  // after both calls, in this order.
  BuildConclusion();
  db.LoadDecision();
  const AnalysisGlobals& g = Glob();
  out["conclusion"] = {{"main", Lines(db.DMain)}, {"dynamics", Lines(db.DDin)}, {"recommendations", Lines(db.DRecom)}};
  Json codes = Json::array();
  // Empty slots are dropped and the order kept: 5, 0, 7 prints as [5, 7], so an index is not a
  // slot number.
  for (int i = 1; i <= 10; ++i)
    if (g.CurZaklu.zakl[i] != 0) codes.push_back(g.CurZaklu.zakl[i]);
  out["result_codes"] = codes;
  out["cito"] = g.CurZaklu.cito;
  // Unlike the conclusion lines, the comment is stored in code page 866.
  out["comment"] = codepage::Oem866ToUtf8(g.AnIsh.Q.Str());
  out["levels"] = LevelsJson(Truth().Truth.Levels);
  out["electrode_warning"] = g.ElectrodeSwapWarning;
  out["rule_base"] = ruleBase;
  return out;
}

}  // namespace veltrum::tool

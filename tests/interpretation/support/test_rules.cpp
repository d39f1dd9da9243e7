/*
 * Puts a compiled YAML rule source into the global rule tables and takes it out again. The
 * constructor reports compiler errors as test failures, copies the tables, keeps the names for Num
 * and Type and then clears the run state; the destructor installs an empty rule base and clears
 * once more. Tables and run state are global, so a second object alive at the same time would
 * overwrite the rules of the first.
 */
#include "tests/interpretation/support/test_rules.h"

#include <gtest/gtest.h>

#include <memory>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"
#include "tools/rules/rule_compiler.h"

namespace veltrum::testing {

void ResetRuleRunState() {
  ResetStaticTruth();
  Engine() = ConditionEngineState{};
  ClearStatementLinks();
  ConclusionWriter() = ConclusionWriterState{};
  AnalysisGlobals& g = Glob();
  g.CurMeas = TMeasRec{};
  g.PrevMeas = TMeasRec{};
  g.CmpDgnCode1 = g.CmpDgnCode2 = 0;
  g.RusConclusion = true;
  g.CompareMode = 0;
}

TestRules::TestRules(const std::string& yaml) {
  rules::CompileResult r = rules::CompileRuleSource(yaml, "test.yaml", /*requireStatements=*/false);
  if (r.diags.HasErrors()) ADD_FAILURE() << r.diags.Format();
  Rules() = *r.compiled.rules;
  for (const auto& [key, entry] : r.compiled.names)
    names_.push_back({entry.name, rules::Info(key.first).type, key.second});
  ResetRuleRunState();
}

TestRules::~TestRules() {
  const auto empty = std::make_unique<RuleBase>();
  Rules() = *empty;
  ResetRuleRunState();
}

const TestRules::Named* TestRules::Find(std::string_view name) const {
  // If several records share a name, the first in the list is returned.
  for (const Named& n : names_)
    if (n.name == name) return &n;
  ADD_FAILURE() << "no record named " << name;
  return nullptr;
}

int TestRules::Num(std::string_view name) const {
  const Named* n = Find(name);
  return n != nullptr ? n->num : 0;
}

int TestRules::Type(std::string_view name) const {
  const Named* n = Find(name);
  return n != nullptr ? n->type : 0;
}

}  // namespace veltrum::testing

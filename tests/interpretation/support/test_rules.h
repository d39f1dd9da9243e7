#pragma once
// Test support of the rule engine: a small YAML rule source (tools/rules/README.md) compiled by the
// rule compiler straight into the program's rule tables, with the record numbers by name.
//
//   TestRules rules(R"yaml(
//   conditions:
//     - {name: HR_LOW, type: value, column: pmHR, op: "<", limit: 40}
//   statements:
//     - {name: BRADY, ru: "Брадикардия", parts: [HR_LOW]}
//   )yaml");
//   EvalConditionOverLeads(rules.Type("HR_LOW"), rules.Num("HR_LOW"));
//
// Installing also clears the run state the engine keeps (truth state, engine state, merge slots,
// writer flags, measurement records, carried diagnosis codes) and selects Russian, no comparison.
// The tables may be edited afterwards to put in what the compiler refuses (cycles, numbers out of
// range). The destructor leaves an empty rule base behind.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrum::testing {

/// Clears what one rule run leaves behind (everything TestRules clears, without touching the tables).
void ResetRuleRunState();

class TestRules {
 public:
  explicit TestRules(const std::string& yaml);
  ~TestRules();
  TestRules(const TestRules&) = delete;
  TestRules& operator=(const TestRules&) = delete;

  /// The record number of a named condition, statement or text (0, and a test failure, when unknown).
  int Num(std::string_view name) const;
  /// Its condition type: 1..10 (7 statements, 0 attached texts).
  int Type(std::string_view name) const;

 private:
  struct Named {
    std::string name;
    int type = 0;
    int num = 0;
  };
  const Named* Find(std::string_view name) const;
  std::vector<Named> names_;
};

}  // namespace veltrum::testing

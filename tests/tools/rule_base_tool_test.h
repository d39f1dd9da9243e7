#pragma once
// A fixture for veltrum-tool runs with a rule base compiled in the test: the fresh archive of
// ToolArchiveTest, the YAML source compiled into US of the test folder, the settings file of the tool run
// in the test folder (XDG_CONFIG_HOME), and analyze with that rule base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"
#include "tools/rules/rule_compiler.h"
#include "tools/rules/rule_output.h"

namespace veltrum::tooltest {

class RuleBaseToolTest : public ToolArchiveTest {
 protected:
  /// Call from SetUp with the YAML source of the rule base.
  void SetUpRules(const char* yaml) {
    ToolArchiveTest::SetUp();
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) xdg_ = v;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    rules_ = root_ / "US";
    const veltrum::rules::CompileResult c = veltrum::rules::CompileRuleSource(yaml, "test.yaml");
    ASSERT_FALSE(c.diags.HasErrors()) << c.diags.Format();
    std::string failed;
    ASSERT_EQ(veltrum::rules::WriteRuleFiles(c.compiled, rules_, failed), 0) << failed;
    names_ = c.compiled.names;
  }
  /// The number the compiler gave the record named `name` (0 when there is none).
  int RecordNumber(const std::string& name) const {
    for (const auto& [key, entry] : names_)
      if (entry.name == name) return key.second;
    return 0;
  }
  void TearDown() override {
    if (xdg_.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", xdg_.c_str(), 1);
    ToolArchiveTest::TearDown();
  }
  /// Stores a synthetic record with these synth options; its examination number.
  int Synth(std::vector<std::string> options) const {
    options.insert(options.begin(), {"synth", archive_.string()});
    const RunResult r = Run(options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::atoi(r.out.c_str());
  }
  RunResult AnalyzeRun(int exam, std::vector<std::string> extra) const {
    std::vector<std::string> args = {"analyze", archive_.string(), std::to_string(exam), "--rules", rules_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  /// analyze with the rule base; the printed object (null after a failure, which fails the test).
  nlohmann::json Analyze(int exam, std::vector<std::string> extra = {}) const {
    const RunResult r = AnalyzeRun(exam, extra);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
  }

  std::string xdg_;
  fs::path rules_;
  veltrum::rules::NameMap names_;
};

}  // namespace veltrum::tooltest

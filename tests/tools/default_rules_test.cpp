// The default rule base as the build compiles it: it loads as the program loads it, and its decompiled
// source compiles back to the same files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/tools/tool_runner.h"

namespace veltrum::tooltest {
namespace {

class DefaultRules : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("veltrum_default_rules_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // check creates the truth-dump files in the folder it loads: work on a copy of the build's output
    fs::copy(VELTRUM_DEFAULT_RULES_DIR, root_ / "US");
  }
  void TearDown() override { fs::remove_all(root_); }
  RunResult Run(const std::vector<std::string>& args) { return RunTool(args, root_); }
  fs::path root_;
};

TEST_F(DefaultRules, LoadsWithoutFailure) {
  const RunResult check = Run({"check", (root_ / "US").string()});
  ASSERT_EQ(check.exitCode, 0) << check.out << check.err;
  const auto j = nlohmann::json::parse(check.out);
  EXPECT_EQ(j["rule_load_error"], 0);
  EXPECT_TRUE(j["failed"].empty()) << j["failed"].dump();
  EXPECT_EQ(j["dynamics_failed"], false);
  EXPECT_EQ(j["counts"]["us7.dta"], 115);
  EXPECT_EQ(j["counts"]["us8.dta"], 20) << "the attached texts R1..R20";
}

TEST_F(DefaultRules, DecompiledSourceCompilesToTheSameFiles) {
  const fs::path yaml = root_ / "default.yaml", again = root_ / "again";
  ASSERT_EQ(Run({"decompile", (root_ / "US").string(), yaml.string()}).exitCode, 0);
  const RunResult c = Run({"compile", yaml.string(), again.string()});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_EQ(c.err.find("предупреждение"), std::string::npos) << c.err;
  int compared = 0;
  for (const auto& e : fs::directory_iterator(VELTRUM_DEFAULT_RULES_DIR)) {
    const std::string name = e.path().filename().string();
    if (name == "uss.tmp" || name == "usd.tmp") continue;
    std::string a = ReadFileBytes(e.path()), b = ReadFileBytes(again / name);
    if (name == "names.map") {  // the first line names the file compiled, which differs
      a.erase(0, a.find('\n'));
      b.erase(0, b.find('\n'));
    }
    EXPECT_EQ(a, b) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 19) << "17 rule files, dia.dta and names.map";
}

}  // namespace
}  // namespace veltrum::tooltest

// veltrum-rules as a program: compile, check and decompile, with their exit codes, messages and report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "tests/tools/tool_runner.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::tooltest {
namespace {

// Drives the rule compiler as a separate process and judges it by exit code, printed JSON, error
// text and the files it leaves. Each test gets a fresh root_, which SetUp must create before the
// first Run because the captured stderr is written there too. The tests go from a full round trip
// through refused sources to damaged or empty rule folders. Sources and compiled bases stay under
// root_, apart from the shared fixture and /dev/zero, and TearDown removes the folder.
class RulesTool : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::veltrum::test_support::FreshTempDir("veltrum_rules_");
  }
  void TearDown() override {
    // With an error code passed, remove_all reports failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  RunResult Run(const std::vector<std::string>& args) { return RunTool(args, root_); }
  static std::string Fixture() { return std::string(VELTRUM_RULES_FIXTURES) + "/every_field.yaml"; }
  fs::path root_;
};

TEST_F(RulesTool, CompileCheckDecompile) {
  const fs::path us = root_ / "US";
  const RunResult c = Run({"compile", Fixture(), us.string()});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  const RunResult check = Run({"check", us.string()});
  // Stops the test before the parse, which would throw on output that is not JSON.
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const auto j = nlohmann::json::parse(check.out);
  EXPECT_EQ(j["rule_load_error"], 0);
  EXPECT_TRUE(j["failed"].empty());
  EXPECT_EQ(j["counts"]["us7.dta"], 115);
  EXPECT_EQ(j["counts"]["ud91.dta"], 4);
  EXPECT_EQ(j["dynamics_failed"], false);
  const fs::path yaml = root_ / "back.yaml";
  ASSERT_EQ(Run({"decompile", us.string(), yaml.string()}).exitCode, 0);
  const fs::path us2 = root_ / "US2";
  ASSERT_EQ(Run({"compile", yaml.string(), us2.string()}).exitCode, 0);
  for (const char* f : {"us0.dta", "us5.dta", "us7.dta", "usp.dta", "ud92.dta", "dia.dta"})
    EXPECT_EQ(ReadFileBytes(us / f), ReadFileBytes(us2 / f)) << f;
  // The name map names the file each base was compiled from, then holds the same entries.
  const std::string map = ReadFileBytes(us / "names.map"), map2 = ReadFileBytes(us2 / "names.map");
  // The first line is cut with its newline included. The fixture's path is normalised here because
  // the map holds it in that form.
  EXPECT_EQ(map.substr(0, map.find('\n') + 1), "source\t" + fs::path(Fixture()).lexically_normal().string() + "\n");
  EXPECT_EQ(map2.substr(0, map2.find('\n') + 1), "source\t" + yaml.string() + "\n");
  // Both remainders start at the newline ending the source line, so only the differing paths are
  // left out.
  EXPECT_EQ(map.substr(map.find('\n')), map2.substr(map2.find('\n')));
}

TEST_F(RulesTool, CompileErrorsWriteNothing) {
  const fs::path src = root_ / "bad.yaml";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // compiler starts. NOPE stands on the second line, hence the ":2:" expected below.
  std::ofstream(src) << "conditions:\n  - {name: K, type: compound, of: [NOPE]}\n";
  const fs::path us = root_ / "US";
  const RunResult c = Run({"compile", src.string(), us.string()});
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.err.find(src.string() + ":2: неизвестное имя \"NOPE\""), std::string::npos) << c.err;
  EXPECT_FALSE(fs::exists(us));
}

// Sources that made the compiler abort: refused with "file:line: what" and exit 1, nothing written.
TEST_F(RulesTool, SourcesThatAreNoRuleTextAreRefused) {
  struct Case {
    std::string src;
    const char* text;  // the diagnostic after "src:line: "
  };
  // Creates the file and returns its path, so a row of the table below can make its own source
  // while being initialised.
  auto write = [this](const char* name, const char* yaml) {
    std::ofstream(root_ / name) << yaml;
    return (root_ / name).string();
  };
  // Without a space after the colon, YAML reads "name:B" as one key, so the message names that
  // whole text and the condition stays "?". The folder and /dev/zero are refused for their file
  // type, before any question of content.
  const Case cases[] = {
      {write("a.yaml", "conditions:\n  - {name:B, type: feature}\n"), ":2: условие \"?\": неизвестный ключ \"name:B\""},
      {write("b.yaml", "statements: [{name:S1}]\n"), ":1: заключение \"?\": неизвестный ключ \"name:S1\""},
      {write("c.yaml", "conditions:\n  - {a, b}\n"), ":2: условие \"?\": нет ключа \"name\""},
      {write("empty.yaml", ""), ":1: в исходном тексте нет ни одного заключения"},
      {root_.string(), ":1: исходный текст должен быть обычным файлом"},
      {"/dev/zero", ":1: исходный текст должен быть обычным файлом"},
      {(root_ / "missing.yaml").string(), ":1: не удалось открыть исходный текст: Файл не найден"},
  };
  const fs::path us = root_ / "US";
  for (const Case& c : cases) {
    const RunResult r = Run({"compile", c.src, us.string()});
    EXPECT_EQ(r.exitCode, 1) << c.src << "\n" << r.err;
    EXPECT_NE(r.err.find(c.src + c.text), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(us)) << c.src;
  }
}

// Separates the two outcomes of check: a base without us0.dta fails the load and exits 1, while
// one lacking only ud6.dta still exits 0 and tells of it through dynamics_failed and the failed
// list.
TEST_F(RulesTool, CheckReportsFailures) {
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  RunResult check = Run({"check", empty.string()});
  EXPECT_EQ(check.exitCode, 1);
  auto j = nlohmann::json::parse(check.out);
  EXPECT_EQ(j["rule_load_error"], 1);
  EXPECT_EQ(j["failed"][0]["file"], "us0.dta");
  EXPECT_EQ(j["failed"][0]["status"], 2);
  const fs::path us = root_ / "US";
  ASSERT_EQ(Run({"compile", Fixture(), us.string()}).exitCode, 0);
  fs::remove(us / "ud6.dta");
  check = Run({"check", us.string()});
  EXPECT_EQ(check.exitCode, 0) << "a broken dynamics set is no statics failure";
  j = nlohmann::json::parse(check.out);
  EXPECT_EQ(j["dynamics_failed"], true);
  EXPECT_EQ(j["failed"][0]["file"], "ud6.dta");
}

// The folder is not quite empty, since the shell puts stderr.txt into it before the program
// starts; what counts is that no rule files are there.
TEST_F(RulesTool, DecompileOfAFolderWithoutRules) {
  const RunResult r = Run({"decompile", root_.string(), (root_ / "x.yaml").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("нет файлов базы правил"), std::string::npos);
}

}  // namespace
}  // namespace veltrum::tooltest

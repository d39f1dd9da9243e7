// The rule compiler's output folder: a compile that fails at any file (or on a full disk) leaves the
// old base exactly as it was and no new folder behind; loads racing compiles into the same folder read
// the old base or the new one, never files of both; the name map records what it wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/codepage.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tools/rules/rule_compiler.h"

namespace veltrum::rules {
namespace {

namespace fs = std::filesystem;

// Two bases told apart by their statement's phrase and by the number of feature conditions.
std::string Source(const char* phrase, int features) {
  std::string y = "conditions:\n";
  for (int k = 1; k <= features; ++k)
    y += "  - {name: F" + std::to_string(k) + ", type: feature, feature: ftSex, values: [" + std::to_string(k) + "]}\n";
  return y + "statements:\n  - {name: S, ru: \"" + phrase + "\", short_ru: x, parts: [F1]}\nprint_order: [S]\n";
}

CompiledRules Compiled(const char* phrase, int features) {
  CompileResult r = CompileRuleSource(Source(phrase, features), "t.yaml");
  EXPECT_FALSE(r.diags.HasErrors()) << r.diags.Format();
  return std::move(r.compiled);
}

std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::vector<std::uint8_t> b;
    ReadWholeFile(e.path(), b);
    m[e.path().filename().string()] = std::string(b.begin(), b.end());
  }
  return m;
}

class RuleWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("veltrum_rule_write_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    dir_ = root_ / "US";
  }
  void TearDown() override { fs::remove_all(root_); }
  // Everything in the parent folder besides the base itself (a left-over new or old folder).
  std::vector<std::string> Others() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(root_))
      if (e.path().filename() != "US") v.push_back(e.path().filename().string());
    return v;
  }
  fs::path root_, dir_;
};

TEST_F(RuleWrite, CompileFailingAtEachFileKeepsTheOldBase) {
  std::string failed;
  ASSERT_EQ(WriteRuleFiles(Compiled("Альфа", 1), dir_, failed), 0) << failed;
  RewriteFile(dir_ / "uss.tmp", std::vector<std::uint8_t>{1, 2, 3});  // a truth dump of the program
  const auto before = Contents(dir_);
  const CompiledRules next = Compiled("Бета", 3);
  const auto files = EncodeRuleFiles(next);
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k].first);
    std::size_t written = 0;
    const RuleFileWriter failAtK = [&](const fs::path& p, std::span<const std::uint8_t> b) {
      if (written++ == k) return status::kWriteError;
      return RewriteFile(p, b);
    };
    EXPECT_EQ(WriteRuleFiles(next, dir_, failed, failAtK), status::kWriteError);
    EXPECT_EQ(failed, files[k].first);
    EXPECT_EQ(Contents(dir_), before);
    EXPECT_EQ(Others(), std::vector<std::string>{});
  }
  // Complete, the new base replaces the old one and keeps the program's own files.
  ASSERT_EQ(WriteRuleFiles(next, dir_, failed), 0) << failed;
  const auto after = Contents(dir_);
  EXPECT_EQ(after.at("uss.tmp"), "\x01\x02\x03");
  for (const auto& [name, bytes] : files) EXPECT_EQ(after.at(name), std::string(bytes.begin(), bytes.end())) << name;
  EXPECT_EQ(Others(), std::vector<std::string>{});
}

TEST_F(RuleWrite, FullDiskAtTheStatementsKeepsTheOldBase) {
  std::string failed;
  ASSERT_EQ(WriteRuleFiles(Compiled("Альфа", 1), dir_, failed), 0) << failed;
  const auto before = Contents(dir_);
  {
    // us7.dta (115 statements, 90045 bytes) is the one file larger than this.
    veltrum::testing::FileSizeLimit disk(60000);
    EXPECT_EQ(WriteRuleFiles(Compiled("Бета", 3), dir_, failed), status::kWriteError);
  }
  EXPECT_EQ(failed, "us7.dta");
  EXPECT_EQ(Contents(dir_), before);
  EXPECT_EQ(Others(), std::vector<std::string>{});
}

TEST_F(RuleWrite, AFolderThatIsNoRuleBaseIsNotReplaced) {
  fs::create_directories(dir_);
  RewriteFile(dir_ / "letter.txt", std::vector<std::uint8_t>{'x'});
  std::string failed;
  EXPECT_EQ(WriteRuleFiles(Compiled("Альфа", 1), dir_, failed), status::kAccessDenied);
  EXPECT_EQ(Contents(dir_).size(), 1u);
  EXPECT_EQ(Others(), std::vector<std::string>{});
}

TEST_F(RuleWrite, LoadsDuringCompilesReadOneBase) {
  std::string failed;
  const CompiledRules a = Compiled("Альфа", 1), b = Compiled("Бета", 3);
  ASSERT_EQ(WriteRuleFiles(a, dir_, failed), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> compiles{0};
  std::thread compiler([&] {
    std::string f;
    for (int k = 0; !stop; ++k) {
      EXPECT_EQ(WriteRuleFiles(k % 2 == 0 ? b : a, dir_, f), 0) << f;
      ++compiles;
    }
  });
  std::set<std::string> seen;
  int mixed = 0, failedLoads = 0;
  for (int k = 0; k < 300 || compiles < 20; ++k) {
    const RuleLoadReport r = LoadRuleBase(dir_);
    if (!r.failed.empty()) {
      ++failedLoads;
      continue;
    }
    std::string phrase;
    for (int n = 1; n <= Rules().Statements.Count && phrase.empty(); ++n)
      if (Rules().Statements[n].PhraseRu.Str() != " ") phrase = codepage::Ansi1251ToUtf8(Rules().Statements[n].PhraseRu.Str());
    const int features = Rules().FeatureConds.Count;
    if (!((phrase == "Альфа" && features == 1) || (phrase == "Бета" && features == 3))) ++mixed;
    seen.insert(phrase);
  }
  stop = true;
  compiler.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(failedLoads, 0);
  EXPECT_EQ(seen, (std::set<std::string>{"Альфа", "Бета"})) << "the loads met both bases";
}

TEST_F(RuleWrite, NameMapRecordsEachFileAndCheckFindsAChangedOne) {
  std::string failed;
  ASSERT_EQ(WriteRuleFiles(Compiled("Альфа", 1), dir_, failed), 0);
  EXPECT_EQ(VerifyRecordedFiles(dir_).size(), 0u);
  const std::string map = Contents(dir_).at("names.map");
  EXPECT_NE(map.find("file\tus7.dta\t90045\t"), std::string::npos) << map;
  // The same size, other bytes: a file of another compile.
  std::vector<std::uint8_t> us1;
  ReadWholeFile(dir_ / "us1.dta", us1);
  us1[10] ^= 1;
  RewriteFile(dir_ / "us1.dta", us1);
  const auto m = VerifyRecordedFiles(dir_);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].file, "us1.dta");
  RewriteFile(dir_ / "us7.dta", std::vector<std::uint8_t>{});
  EXPECT_EQ(VerifyRecordedFiles(dir_).size(), 2u);
}

}  // namespace
}  // namespace veltrum::rules

// A rule-base folder damaged file by file (emptied, cut short, random bytes, 0xFF bytes, a folder in
// the file's place) through every reader: `veltrum-rules check` and `decompile`, the program's loader and
// `veltrum-tool analyze --rules`. None aborts; each names the damaged file; a damaged statics set writes
// no conclusion (in particular no norm line), a damaged dynamics set is reported as such.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/rule_base.h"
#include "tests/tools/rule_base_tool_test.h"

namespace {

using namespace veltrum::tooltest;
using nlohmann::json;

enum class Damage { Empty, Truncated, Random, Ones, Folder };
const char* DamageName(Damage d) {
  static const char* kNames[] = {"empty", "truncated", "random", "0xFF", "folder"};
  return kNames[static_cast<int>(d)];
}

constexpr std::array<const char*, 17> kFiles = {"us0.dta", "us1.dta", "us2.dta",  "us3.dta", "us4.dta", "us5.dta",
                                                "us6.dta", "usp.dta", "us7.dta",  "us8.dta", "ud0.dta", "ud5.dta",
                                                "ud6.dta", "ud9.dta", "ud10.dta", "ud91.dta", "ud92.dta"};

void Damaged(const fs::path& file, Damage d, std::mt19937& rng) {
  const std::string old = ReadFileBytes(file);
  std::string bytes;
  switch (d) {
    case Damage::Empty: break;
    case Damage::Truncated: bytes = old.substr(0, old.size() - 1); break;  // a copy cut short
    case Damage::Random:
      for (std::size_t i = 0; i < old.size(); ++i) bytes += static_cast<char>(rng() & 0xFF);
      break;
    case Damage::Ones: bytes.assign(old.size(), '\xFF'); break;
    case Damage::Folder:
      fs::remove(file);
      fs::create_directories(file);
      return;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

RunResult RunRules(const std::vector<std::string>& args, const fs::path& scratch) {
  std::string cmd = std::string("'") + VELTRUM_RULES_PATH + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  const fs::path err = scratch / "rules_stderr.txt";
  cmd += " 2>'" + err.string() + "'";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFileBytes(err);
  return r;
}

bool Names(const json& failed, const std::string& file) {
  for (const json& f : failed)
    if (f["file"] == file) return true;
  return false;
}

class DamagedRuleFolder : public RuleBaseToolTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpRules(ReadFileBytes(fs::path(VELTRUM_RULES_FIXTURES) / "every_field.yaml").c_str()));
    exam_ = Synth({});
  }
  int exam_ = 0;
};

TEST_F(DamagedRuleFolder, EveryFileKindAndDamageIsRefusedNamingTheFile) {
  // The fixture fills every file of the base, so that each damage changes it.
  for (const char* f : kFiles) ASSERT_GT(fs::file_size(rules_ / f), 0u) << f;
  std::mt19937 rng(35);
  const fs::path b = root_ / "B";
  for (const char* file : kFiles) {
    const bool statics = file[1] == 's';
    for (Damage d : {Damage::Empty, Damage::Truncated, Damage::Random, Damage::Ones, Damage::Folder}) {
      SCOPED_TRACE(std::string(file) + " " + DamageName(d));
      fs::remove_all(b);
      fs::copy(rules_, b);
      Damaged(b / file, d, rng);
      // 0xFF in ud92.dta reads as a dynamics table without entries, which a sound base may have: only
      // the checksums the compile recorded tell it from the table written.
      const bool loaderSees = !(std::string(file) == "ud92.dta" && d == Damage::Ones);

      const RunResult check = RunRules({"check", b.string()}, root_);
      ASSERT_TRUE(check.exitCode == 0 || check.exitCode == 1) << check.err;
      const json report = json::parse(check.out);
      EXPECT_TRUE(Names(report["failed"], file)) << check.out;
      EXPECT_EQ(check.exitCode, statics || !loaderSees ? 1 : 0) << "a broken dynamics set alone does not fail check";
      EXPECT_EQ(report["rule_load_error"], statics ? 1 : 0);
      EXPECT_EQ(report["dynamics_failed"], !statics && loaderSees);

      const RunResult decompile = RunRules({"decompile", b.string(), (root_ / "back.yaml").string()}, root_);
      EXPECT_EQ(decompile.exitCode, 1);
      EXPECT_NE(decompile.err.find((b / file).string() + ": "), std::string::npos) << decompile.err;
      EXPECT_FALSE(fs::exists(root_ / "back.yaml"));

      // The program's loader, which never reads the name map.
      fs::remove(b / "names.map");
      const veltrum::RuleLoadReport loaded = veltrum::LoadRuleBase(b);
      if (!loaderSees) {
        EXPECT_TRUE(loaded.failed.empty());
        continue;
      }
      EXPECT_EQ(loaded.staticsFailed, statics);
      EXPECT_EQ(loaded.dynamicsFailed, !statics);
      EXPECT_EQ(veltrum::Glob().RuleLoadError, statics ? 1 : 0);
      EXPECT_TRUE(std::any_of(loaded.failed.begin(), loaded.failed.end(), [&](const auto& x) { return x.file == file; }));
      if (!statics) continue;  // analyze without an earlier ECG does not read the dynamics

      const RunResult a = Run({"analyze", archive_.string(), std::to_string(exam_), "--rules", b.string()});
      ASSERT_TRUE(a.exitCode == 0 || a.exitCode == 1) << a.err;
      if (a.exitCode == 1) {
        EXPECT_FALSE(a.err.empty());
        continue;
      }
      const json out = json::parse(a.out);
      EXPECT_EQ(out["rule_base"]["rule_load_error"], 1);
      EXPECT_TRUE(Names(out["rule_base"]["failed"], file)) << out["rule_base"];
      EXPECT_EQ(out["conclusion"]["main"], json::array()) << "no norm line from a base that did not load";
    }
  }
}

}  // namespace

// scripts/install-rules.sh, the step of ./run.sh that puts the default rule base into US beside the
// program: a missing (or rule-less) US is filled, an earlier default replaced, a user's own US kept.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "tests/tools/tool_runner.h"

namespace veltrum::tooltest {
namespace {

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string SourceLine(const fs::path& dir) {
  const std::string map = ReadFileBytes(dir / "names.map");
  return map.substr(0, map.find('\n') + 1);
}

struct InstallCase {
  const char* what;
  // prepares DEST; src is the compiled default
  void (*prepare)(const fs::path& dest, const fs::path& src);
  bool installed;      // DEST ends as a copy of SRC
  const char* message;
};

const InstallCase kCases[] = {
    {"missing US", [](const fs::path&, const fs::path&) {}, true, "установлена"},
    {"US without rule files", [](const fs::path& d, const fs::path&) {
       fs::create_directories(d);
       WriteFile(d / "uss.tmp", "x");
     }, true, "установлена"},
    {"earlier default", [](const fs::path& d, const fs::path& s) {
       fs::create_directories(d);
       WriteFile(d / "us0.dta", "stale");
       WriteFile(d / "us7.dta", "stale");
       WriteFile(d / "names.map", SourceLine(s) + "statement\t2\tOLD\n");
     }, true, "обновлена"},
    {"user's own US from another source", [](const fs::path& d, const fs::path&) {
       fs::create_directories(d);
       WriteFile(d / "us0.dta", "mine");
       WriteFile(d / "names.map", "source\t/home/doctor/my_rules.yaml\nstatement\t2\tMINE\n");
     }, false, "оставлена без изменений"},
    {"user's own US without a name map", [](const fs::path& d, const fs::path&) {
       fs::create_directories(d);
       WriteFile(d / "us0.dta", "mine");
     }, false, "оставлена без изменений"},
};

std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) m[e.path().filename().string()] = ReadFileBytes(e.path());
  return m;
}

TEST(InstallRules, FillsReplacesOrKeeps) {
  const fs::path root = fs::temp_directory_path() / ("veltrum_install_rules_" + std::to_string(::getpid()));
  const fs::path src = VELTRUM_DEFAULT_RULES_DIR;
  for (const InstallCase& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    fs::create_directories(root / "tools");
    const fs::path dest = root / "tools" / "US";
    c.prepare(dest, src);
    const auto before = fs::exists(dest) ? Files(dest) : std::map<std::string, std::string>{};
    const RunResult r = RunTool({src.string(), dest.string()}, root);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(Files(dest), c.installed ? Files(src) : before);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "tools"), fs::directory_iterator()), 1)
        << "no temporary folder is left beside US";
  }
  fs::remove_all(root);
}

TEST(InstallRules, RefusesASourceThatIsNoCompiledBase) {
  const fs::path root = fs::temp_directory_path() / ("veltrum_install_rules_src_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "empty");
  const RunResult r = RunTool({(root / "empty").string(), (root / "US").string()}, root);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Нет собранной базы правил"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(root / "US"));
  fs::remove_all(root);
}

// The build itself places the default beside veltrum-tool and veltrum, so a plain build runs as ./run.sh
// leaves it (a rule base of the developer's own there is kept by the build and not checked here).
TEST(InstallRules, BuildPlacesTheDefaultBesideThePrograms) {
  const fs::path src = VELTRUM_DEFAULT_RULES_DIR;
  const std::string dirs = VELTRUM_PROGRAM_DIRS;
  for (const std::string& dir : {dirs.substr(0, dirs.find(':')), dirs.substr(dirs.find(':') + 1)}) {
    SCOPED_TRACE(dir);
    const fs::path us = fs::path(dir) / "US";
    ASSERT_TRUE(fs::exists(us / "us0.dta"));
    if (SourceLine(us) != SourceLine(src)) {
      std::cout << "own rule base kept: " << us << "\n";
      continue;
    }
    // Every compiled file, as built (loading the base adds its own uss.tmp and usd.tmp beside them).
    for (const auto& [name, bytes] : Files(src)) EXPECT_EQ(ReadFileBytes(us / name), bytes) << name;
  }
}

}  // namespace
}  // namespace veltrum::tooltest

// scripts/install-rules.sh, the step of ./run.sh that puts the default rule base into US beside the
// program: a missing (or rule-less) US is filled, an earlier default replaced, a user's own US kept.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace veltrum::tooltest

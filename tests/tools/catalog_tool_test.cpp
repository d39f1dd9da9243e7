// veltrum-tool fill-archive and catalog, run as the developers run them, on archives made by make-archive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/ini_profile.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the tool could not be started or was ended by a signal, so no
// expected code (0 or 2) can match by accident.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The suite shares archive "a" (300 places, 250 filled, seed 7), built once because each step
// starts a process. Tests must leave it unchanged. Those that fill or overwrite successfully make
// their own archive under another name.
class CatalogToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process number keeps test processes running side by side out of each other's folder. A
    // leftover folder of the same number is removed first.
    root_ = fs::temp_directory_path() / ("veltrum_cattool_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Child processes inherit this variable, so it has to be set before the first Run.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    MakeFilled("a", 300, 250, 7);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  /// `env`: "NAME=value " set for the run alone.
  static RunResult Run(const std::string& args, const std::string& env = "") {
    RunResult r;
    const fs::path err = root_ / "stderr.txt";
    // The command goes through a shell, which splits args at blanks. A caller has to quote a value
    // that may hold blanks or special characters, and env has to end with a blank to stay apart
    // from the tool's path.
    const std::string cmd = env + std::string(VELTRUM_TOOL_PATH) + " " + args + " 2>'" + err.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the tool to end, so stderr.txt is complete before it is read below. Each
    // run overwrites that file, so runs must follow one another.
    const int st = pclose(p);
    r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = Bytes(err);
    return r;
  }
  static void MakeFilled(const std::string& name, int size, int count, int seed) {
    const fs::path dir = root_ / name;
    // An ASSERT leaves only this helper, not the test that called it. It also needs a function
    // returning void, which is why Catalog, which returns a value, uses EXPECT and ADD_FAILURE.
    ASSERT_EQ(Run("make-archive " + dir.string() + " --size " + std::to_string(size)).exitCode, 0);
    ASSERT_EQ(Run("fill-archive " + dir.string() + " --count " + std::to_string(count) + " --seed " +
                  std::to_string(seed)).exitCode, 0);
  }
  static std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The listed entries and the closing line; checks the shape of every line on the way.
  static std::vector<nlohmann::ordered_json> Catalog(const std::string& options, nlohmann::json& total) {
    const RunResult r = Run("catalog " + (root_ / "a").string() + " " + options);
    EXPECT_EQ(r.exitCode, 0) << options;
    // ordered_json keeps the keys as printed, so the comparison below checks their order as well
    // as their names. Plain json would sort them.
    std::vector<nlohmann::ordered_json> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    // Without this exit, back() and pop_back() would run on an empty vector. The caller's total is
    // then left as it was.
    if (lines.empty()) {
      ADD_FAILURE() << "no output for " << options;
      return lines;
    }
    total = lines.back();
    lines.pop_back();
    int exact = 0;
    for (const auto& l : lines) {
      std::vector<std::string> keys;
      for (const auto& [k, v] : l.items()) keys.push_back(k);
      EXPECT_EQ(keys, (std::vector<std::string>{"number", "name", "date", "birth_year", "sex", "exact"}));
      exact += l["exact"].get<bool>() ? 1 : 0;
    }
    // The closing line must agree with a count made from the lines themselves.
    EXPECT_EQ(total["listed"].get<int>(), static_cast<int>(lines.size()));
    EXPECT_EQ(total["exact"].get<int>(), exact);
    return lines;
  }
  static fs::path root_;
};

fs::path CatalogToolTest::root_;

// Cyrillic capitals to lower case, as a user types a name without the shift key.
std::string LowerUtf8(const std::string& utf8) {
  // Code page 1251 has one byte per letter, so case can be changed byte by byte, which UTF-8 does
  // not allow.
  std::string s = codepage::Utf8ToAnsi1251(utf8);
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // The capitals А to Я are 0xC0 to 0xDF and their small letters lie 0x20 higher, so 0xC8
    // becomes 0xE8. Ё lies outside that range and has its own line. The unsigned copy matters
    // where char is signed, as these bytes would be negative. Latin letters stay as they are.
    if (c >= 0xC0 && c <= 0xDF) ch = static_cast<char>(c + 0x20);
    if (c == 0xA8) ch = static_cast<char>(0xB8);
  }
  return codepage::Ansi1251ToUtf8(s);
}

TEST_F(CatalogToolTest, FillArchiveIsDeterministicForASeed) {
  MakeFilled("b", 300, 250, 7);
  MakeFilled("c", 300, 250, 8);
  for (const char* f : {"dan.dta", "kat.dta", "dgncodes.dta"}) {
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files.
    EXPECT_TRUE(Bytes(root_ / "a" / f) == Bytes(root_ / "b" / f)) << f;
  }
  // Dates follow the numbers; names and result codes follow the seed.
  for (const char* f : {"dan.dta", "dgncodes.dta"}) EXPECT_FALSE(Bytes(root_ / "a" / f) == Bytes(root_ / "c" / f)) << f;
}

TEST_F(CatalogToolTest, UnfilteredListHoldsEveryFilledExaminationInNumberOrder) {
  nlohmann::json total;
  const auto lines = Catalog("", total);
  ASSERT_EQ(lines.size(), 250u);  // the 50 empty records are dropped
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["number"].get<int>(), static_cast<int>(i) + 1);
    EXPECT_TRUE(lines[i]["exact"].get<bool>());
  }
}

TEST_F(CatalogToolTest, EveryListedEntryMeetsTheCriteria) {
  nlohmann::json total;
  const auto all = Catalog("", total);
  ASSERT_FALSE(all.empty());
  // The range runs from the middle entry's date to the last one's, so the lower bound has earlier
  // entries to drop. The dates compare correctly as text because year, month and day have fixed
  // widths.
  const std::string from = all[all.size() / 2]["date"], to = all.back()["date"];
  // The last entry lies within the date range, so the dates alone would not remove it.
  const int excluded = all.back()["number"];
  for (const auto& l : Catalog("--from " + from + " --to " + to + " --sex F --exclude " + std::to_string(excluded), total)) {
    EXPECT_GE(l["date"].get<std::string>(), from);
    EXPECT_LE(l["date"].get<std::string>(), to);
    EXPECT_EQ(l["sex"], "F");
    EXPECT_NE(l["number"].get<int>(), excluded);
  }
  // An empty list would pass the loop above without a single check.
  EXPECT_GT(total["listed"].get<int>(), 0);
  // Budget 0: a name criterion typed in lower case lists exactly the names that begin with it.
  const std::string name = all[3]["name"];
  // A name without a blank is taken whole, since find then gives npos.
  const std::string surname = name.substr(0, name.find(' '));
  int expected = 0;
  // rfind from position 0 can match only at the start, so it tests for a prefix.
  for (const auto& l : all) expected += l["name"].get<std::string>().rfind(surname, 0) == 0 ? 1 : 0;
  const auto found = Catalog("--max-errors 0 --name \"" + LowerUtf8(surname) + "\"", total);
  // The equal count shows that no match is missing, and the loop below that no other name slipped
  // in.
  EXPECT_EQ(static_cast<int>(found.size()), expected);
  for (const auto& l : found) EXPECT_EQ(l["name"].get<std::string>().rfind(surname, 0), 0u);
}

TEST_F(CatalogToolTest, ABudgetForOneRunIsNotLeftInTheSettings) {
  ASSERT_EQ(WriteProfileInt(EcgIniPath(), "Options", "FilterMaxErrors", 3), 0);
  nlohmann::json total;
  Catalog("--max-errors 0 --name X", total);
  // The default -1 would reveal a lost key, and 0 a budget that was kept. The section is written
  // as "Options" and read as "options", so the lookup must also ignore case.
  EXPECT_EQ(ReadProfileInt(EcgIniPath(), "options", "FilterMaxErrors", -1), 3);
}

// A settings folder that cannot be made (where it should be lies a file): the run lists with the budget
// given, and tells that the setting was not kept.
TEST_F(CatalogToolTest, ABudgetTheSettingsCannotTakeIsTold) {
  const fs::path blocked = root_ / "config-is-a-file";
  std::ofstream(blocked) << "x";
  // The prefix replaces the suite's settings folder for this command only.
  const RunResult r = Run("catalog " + (root_ / "a").string() + " --max-errors 0 --name X", "XDG_CONFIG_HOME='" + blocked.string() + "' ");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\"listed\""), std::string::npos);
  EXPECT_NE(r.err.find("Число допустимых ошибок не сохранено в файле настроек " + (blocked / "veltrum" / "ecg.ini").string()),
            std::string::npos)
      << r.err;
}

TEST_F(CatalogToolTest, FillArchiveReplacesOnlyItsOwnExaminationsUnlessTold) {
  const fs::path d = root_ / "own";
  ASSERT_EQ(Run("make-archive " + d.string() + " --size 4").exitCode, 0);
  ASSERT_EQ(Run("fill-archive " + d.string() + " --count 4").exitCode, 0);
  ASSERT_EQ(Run("fill-archive " + d.string() + " --count 2 --seed 3").exitCode, 0);  // its own: replaced freely
  // A recorded examination comes next in the ring.
  ASSERT_EQ(Run("synth " + d.string() + " --name RECORDED").exitCode, 0);
  const std::string dan = Bytes(d / "dan.dta"), pos = Bytes(d / "pos.dta");
  // Four examinations fill all four places, so this run must meet the recorded one wherever it
  // lies.
  const RunResult refused = Run("fill-archive " + d.string() + " --count 4");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "");
  // Both files are compared whole, so a refusal after a partial write would show.
  EXPECT_EQ(Bytes(d / "dan.dta"), dan);
  EXPECT_EQ(Bytes(d / "pos.dta"), pos);
  EXPECT_EQ(Run("fill-archive " + d.string() + " --count 4 --overwrite").exitCode, 0);
  EXPECT_EQ(Bytes(d / "dan.dta").find("RECORDED"), std::string::npos);
}

TEST_F(CatalogToolTest, BadInputIsRefusedWithNothingWritten) {
  const std::string a = (root_ / "a").string();
  const std::string dan = Bytes(root_ / "a" / "dan.dta");
  // Values just out of range (301 for 300 places, 0, seed -1) stand beside malformed ones, a day
  // that does not exist and a missing archive.
  for (const std::string& args :
       {"catalog " + a + " --sex X", "catalog " + a + " --max-errors 6", "catalog " + a + " --from 2020-02-30",
        "catalog " + a + " --to 20200101", "catalog " + a + " --birth-year 19x0", "catalog " + a + " --exclude -",
        "catalog " + (root_ / "none").string(), "fill-archive " + a + " --count 301",
        "fill-archive " + a + " --count 0", "fill-archive " + a + " --count 5 --seed -1",
        "fill-archive " + (root_ / "none").string() + " --count 1"}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.out, "") << args;
  }
  // One comparison after the loop covers all the runs, since a change made by any of them would
  // remain in the file.
  EXPECT_EQ(Bytes(root_ / "a" / "dan.dta"), dan);
}

}  // namespace
}  // namespace veltrum

// veltrum-tool compare-diagnostics on real ECGs: an archive of three annotated records and a result file
// of empty records. The first run lists the codes that appeared and leaves them in dgncodes.dta and in
// the result file; a second run against it lists none; a new name of an archive file is refused with
// the folder untouched; the report's picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kRecords = 3;
constexpr std::size_t kZakluSize = 11;

// n + suffix, built in steps (GCC 12 warns falsely about std::string + a literal).
std::string Numbered(int n, const char* suffix) {
  std::string s = std::to_string(n);
  s += suffix;
  return s;
}

class CompareDiagnosticsTool : public ToolArchiveTest {
 protected:
  void SetUp() override {
    ToolArchiveTest::SetUp();
    dir_ = root_ / "CD";
    ASSERT_EQ(Run({"make-archive", dir_.string(), "--size", std::to_string(kRecords)}).exitCode, 0);
    const fs::path ludb = fs::path(std::getenv("VELTRUM_SHARED_DATA")) / "ludb";
    for (int i = 1; i <= kRecords; ++i)
      ASSERT_EQ(Run({"import-wfdb", dir_.string(), (ludb / Numbered(i, ".hea")).string(), "--name",
                     "Пациент", "--birth-year", "1960"})
                    .exitCode,
                0);
    std::ofstream(dir_ / "z.dta", std::ios::binary) << std::string(kRecords * kZakluSize, '\0');
  }
  // The result codes of each record of an 11-byte record file, the urgency byte left out.
  std::vector<std::string> Codes(const std::string& file) const {
    const std::string bytes = ReadFileBytes(dir_ / file);
    std::vector<std::string> out;
    for (std::size_t i = 0; i + kZakluSize <= bytes.size(); i += kZakluSize) out.push_back(bytes.substr(i + 1, 10));
    return out;
  }
  fs::path dir_;
};

TEST_F(CompareDiagnosticsTool, FirstRunListsNewCodesAndASecondRunNone) {
  const fs::path png = root_ / "report.png";
  const RunResult first =
      Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z", "--png", png.string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const json lines = json::parse(first.out)["lines"];
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords + 2)) << first.out;
  EXPECT_EQ(lines[0], "    файл z  1-3   сравн. с z  3");
  for (int n = 1; n <= kRecords; ++n)
    EXPECT_EQ(lines[n].get<std::string>().rfind(Numbered(n, "   +++  "), 0), 0u) << lines[n];
  const std::vector<std::string> stored = Codes("dgncodes.dta");
  EXPECT_EQ(Codes("z.dta"), stored);
  for (const std::string& c : stored) EXPECT_NE(c, std::string(10, '\0'));
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_FALSE(e.path().string().ends_with(".tmp~")) << e.path();
  const std::string picture = ReadFileBytes(png);
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.compare(1, 3, "PNG"), 0);

  const RunResult second = Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(json::parse(second.out)["lines"].size(), 2u) << second.out;  // the header and the time
  EXPECT_EQ(Codes("dgncodes.dta"), stored);
}

TEST_F(CompareDiagnosticsTool, RefusesAnArchiveFileAsTheNewFile) {
  const std::string dan = ReadFileBytes(dir_ / "dan.dta"), codes = ReadFileBytes(dir_ / "dgncodes.dta");
  const RunResult r = Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "dan"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("недопустимое имя файла dan"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(dir_ / "dan.dta"), dan);
  EXPECT_EQ(ReadFileBytes(dir_ / "dgncodes.dta"), codes);
  const RunResult missing = Run({"compare-diagnostics", dir_.string(), "--prev", "none", "--new", "r"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("нет файла none"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir_ / "r.dta"));
}

}  // namespace

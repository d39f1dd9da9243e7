// veltrum-tool compare-diagnostics and stats --rebuild on real ECGs: an archive of three annotated records
// and a result file of empty records. The first run lists the codes that appeared and leaves them in
// dgncodes.dta and in the result file; a second run against it lists none, and neither does one over a
// part of the archive; a new name of an archive file is refused with the folder untouched; the report's
// picture. On a nearly full disk, or with a conclusion file that cannot be written, the batch and the
// rebuild exit non-zero and leave the archive, the result file and the statistics as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/archive/file_faults.h"
#include "tests/support/folder_bytes.h"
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
    if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
    dir_ = root_ / "CD";
    ASSERT_EQ(Run({"make-archive", dir_.string(), "--size", std::to_string(kRecords)}).exitCode, 0);
    const fs::path ludb = test_support::SharedFile("ludb");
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
  // Every file of the data folder, the lock and the analysis's own work files left out.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "veltrum.lck" || name == "t_zakl.txt" || name == "t_dom.txt") continue;
      m[name] = ReadFileBytes(e.path());
    }
    return m;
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

// The same name over examination 2 alone: records 1 and 3 stay those of the full run before.
TEST_F(CompareDiagnosticsTool, OneNameOverAPartKeepsTheOtherRecords) {
  ASSERT_EQ(Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"}).exitCode, 0);
  const std::vector<std::string> full = Codes("z.dta");
  const RunResult part =
      Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z", "--from", "2", "--to", "2"});
  ASSERT_EQ(part.exitCode, 0) << part.err;
  EXPECT_EQ(Codes("z.dta"), full);
  const RunResult again = Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"});
  EXPECT_EQ(json::parse(again.out)["lines"].size(), 2u) << again.out;
}

// A disk with room for the result file but not for the conclusion: every examination fails with its
// cause, the earlier result file and the archive stay whole, and the tool exits 1.
TEST_F(CompareDiagnosticsTool, NearlyFullDiskNamesTheCauseAndKeepsTheResultFile) {
  ASSERT_EQ(Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"}).exitCode, 0);
  const auto before = Folder();
  RunResult r;
  {
    const veltrum::testing::FileSizeLimit full(100);
    r = Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"});
  }
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const json lines = json::parse(r.out)["lines"];
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords + 3)) << r.out;
  for (int n = 1; n <= kRecords; ++n) {
    std::string failure = "Ошибка при обработке номера: ";
    failure += Numbered(n, " (Ошибка записи файла t_zakl.txt)");
    EXPECT_EQ(lines[n], failure);
  }
  EXPECT_EQ(lines[kRecords + 1], "Файл результата z.dta оставлен прежним: номеров с ошибкой 3");
  EXPECT_EQ(Folder(), before);
}

// stats --rebuild all whose conclusion file cannot be written (a folder in its place, a full disk): a
// message naming the examination, exit 1, and every stored code and statistics file as before.
TEST_F(CompareDiagnosticsTool, StatsRebuildWithAnUnwritableConclusionFileChangesNothing) {
  ASSERT_EQ(Run({"stats", dir_.string(), "--rebuild", "all"}).exitCode, 0);
  const auto before = Folder();
  ASSERT_EQ(before.count("dgncodes.dta"), 1u);
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "t_zakl.txt a folder" : "a full disk");
    RunResult r;
    if (folder) {
      fs::remove(dir_ / "t_zakl.txt");
      fs::create_directory(dir_ / "t_zakl.txt");
      r = Run({"stats", dir_.string(), "--rebuild", "all"});
      fs::remove(dir_ / "t_zakl.txt");
    } else {
      const veltrum::testing::FileSizeLimit full(100);
      r = Run({"stats", dir_.string(), "--rebuild", "all"});
    }
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.err.rfind("Обследование 1 не обработано: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Folder(), before);
  }
}

// Over the default range of a folder of 5 that holds 2 examinations, the batch and the rebuild write only
// those: every record of the empty slots 3 to 5 stays as the maker left it, byte for byte, and `show`
// still finds nothing there.
TEST_F(CompareDiagnosticsTool, EmptySlotsAreLeftAsTheyAre) {
  const fs::path ludb = test_support::SharedFile("ludb");
  for (int i = 1; i <= 2; ++i)
    ASSERT_EQ(Run({"import-wfdb", archive_.string(), (ludb / Numbered(i, ".hea")).string(), "--name", "Пациент",
                   "--birth-year", "1960"})
                  .exitCode,
              0);
  std::ofstream(archive_ / "z.dta", std::ios::binary) << std::string(5 * kZakluSize, '\0');
  const std::map<std::string, std::size_t> files = {{"dan.dta", 142}, {"dan2.dta", 127}, {"kat.dta", 11},
                                                    {"dgncodes.dta", 11}, {"Otv.dta", 32}};
  const auto emptySlots = [&] {
    std::map<std::string, std::string> m;
    for (const auto& [name, size] : files) m[name] = ReadFileBytes(archive_ / name).substr(2 * size);
    return m;
  };
  const auto before = emptySlots();
  ASSERT_EQ(Run({"compare-diagnostics", archive_.string(), "--prev", "z", "--new", "z"}).exitCode, 0);
  ASSERT_EQ(Run({"stats", archive_.string(), "--rebuild", "all"}).exitCode, 0);
  EXPECT_EQ(emptySlots(), before);
  EXPECT_EQ(ReadFileBytes(archive_ / "z.dta").substr(2 * kZakluSize), std::string(3 * kZakluSize, '\0'));
  const RunResult show = Run({"show", archive_.string(), "5"});
  EXPECT_EQ(show.exitCode, 2);
  EXPECT_NE(show.err.find("Исследование 5 не записано в архив"), std::string::npos) << show.err;
}

// Links planted at every file the analysis and the batches write of their own (the conclusion files, the
// year's statistics, the rule base's truth dumps), to a file outside the folder or naming nothing: each
// command replaces the link by a file of its own or refuses it and says so; the file outside stays as it
// was and none is made there (once t_zakl.txt and t_dom.txt were emptied and written through the link).
TEST_F(CompareDiagnosticsTool, LinksPlantedAtTheFilesItWritesAreNeverWrittenThrough) {
  ASSERT_EQ(Run({"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"}).exitCode, 0);
  ASSERT_EQ(Run({"stats", dir_.string(), "--add", "1"}).exitCode, 0);
  const std::time_t now = std::time(nullptr);
  const std::string stat = "stat" + std::to_string(std::localtime(&now)->tm_year + 1900) + ".dta";
  const std::string soundStat = ReadFileBytes(dir_ / stat);  // a link to a sound file is the one appended to
  ASSERT_FALSE(soundStat.empty());
  const fs::path rules = root_ / "US", outside = root_ / "outside";
  fs::copy(fs::path(VELTRUM_TOOL_PATH).parent_path() / "US", rules, fs::copy_options::recursive);
  const std::vector<std::vector<std::string>> commands = {
      {"analyze", dir_.string(), "1", "--rules", rules.string()},
      {"compare-diagnostics", dir_.string(), "--prev", "z", "--new", "z"},
      {"stats", dir_.string(), "--rebuild", "all"},
      {"stats", dir_.string(), "--add", "2"}};
  const std::vector<fs::path> planted = {dir_ / "t_zakl.txt", dir_ / "t_dom.txt", dir_ / stat, rules / "uss.tmp",
                                         rules / "usd.tmp"};
  for (const bool dangling : {false, true}) {
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + " " + command[2] + (dangling ? ", links naming nothing" : ", links to files"));
      fs::remove_all(outside);
      fs::create_directories(outside);
      for (std::size_t i = 0; i < planted.size(); ++i) {
        const fs::path victim = outside / planted[i].filename();
        if (!dangling) std::ofstream(victim, std::ios::binary) << (i == 2 ? soundStat : "outside " + std::to_string(i));
        fs::remove(planted[i]);
        fs::create_symlink(victim, planted[i]);
      }
      const auto before = veltrum::test_support::FolderBytes(outside);
      const RunResult r = Run(command);
      EXPECT_EQ(veltrum::test_support::FolderBytes(outside), before);
      if (command[2] != "--add") {  // the others analyse
        for (const fs::path& f : {dir_ / "t_zakl.txt", dir_ / "t_dom.txt"}) {
          EXPECT_FALSE(fs::is_symlink(f)) << f.filename() << ": " << r.err;
        }
      }
      // The statistics of a new examination are not added to a file the link names: refused and told.
      if (command[2] == "--add" && !dangling) {
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("Произошла ошибка при открытии файла статистики!"), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.exitCode, 0) << r.err;
      }
      if (command[0] == "stats" && r.exitCode == 0) {
        EXPECT_FALSE(fs::is_symlink(dir_ / stat));
      }
    }
  }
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

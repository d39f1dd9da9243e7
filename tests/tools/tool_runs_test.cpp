// veltrum-tool runs as a new user meets them: analyses of one data folder at the same time, an empty
// examination slot, a missing rule-base folder, the sex letters of both alphabets, the rhythm every
// conclusion names, the rule compiler's command line; and as hostile or damaged input meets them: a
// cardiograph that stops answering, a settings profile that is no file, a huge statistics file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/glob.h"
#include "archive/shortest_ecg.h"
#include "platform/codepage.h"
#include "tests/support/folder_bytes.h"
#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
using veltrum::test_support::ChangedFiles;
using veltrum::test_support::FolderBytes;
using nlohmann::json;

class ToolRuns : public ToolArchiveTest {
 protected:
  std::vector<std::string> AnalyzeArgs(int exam) const {
    return {"analyze", archive_.string(), std::to_string(exam), "--rules", VELTRUM_DEFAULT_RULES_DIR};
  }
  int Synth(const std::vector<std::string>& options) const {
    std::vector<std::string> args = {"synth", archive_.string()};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::atoi(r.out.c_str());
  }
};

// Runs the tool in a child, its output dropped; its exit code (-1 when a signal ended it) and its peak
// resident memory in KiB.
std::pair<int, long> RunMeasured(const std::vector<std::string>& args) {
  const pid_t child = SpawnQuietTool(args);
  int st = 0;
  rusage usage{};
  ::wait4(child, &st, 0, &usage);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, usage.ru_maxrss};
}

// The conclusion lines of an analyze output.
json Conclusion(const std::string& out) { return json::parse(out)["conclusion"]["main"]; }

TEST_F(ToolRuns, ConcurrentAnalysesOfOneFolderKeepTheirOwnConclusions) {
  std::vector<int> exams;
  for (const char* hr : {"45", "75", "120", "160"}) exams.push_back(Synth({"--hr", hr}));
  std::vector<json> alone;
  for (int e : exams) {
    const RunResult r = Run(AnalyzeArgs(e));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    alone.push_back(Conclusion(r.out));
  }
  EXPECT_EQ(std::set<json>(alone.begin(), alone.end()).size(), exams.size());  // four different conclusions
  for (int round = 0; round < 3; ++round) {
    // Each run writes into its own file (a pipe left unread would hold a run, and the lock, meanwhile).
    std::vector<FILE*> runs;
    for (std::size_t i = 0; i < exams.size(); ++i) {
      std::string cmd = std::string("'") + VELTRUM_TOOL_PATH + "'";
      for (const auto& a : AnalyzeArgs(exams[i])) cmd += " '" + a + "'";
      runs.push_back(popen((cmd + " >'" + (root_ / ("out" + std::to_string(i))).string() + "' 2>/dev/null").c_str(), "r"));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      ASSERT_NE(runs[i], nullptr);
      ASSERT_EQ(pclose(runs[i]), 0);
      const std::string out = ReadFileBytes(root_ / ("out" + std::to_string(i)));
      EXPECT_EQ(Conclusion(out), alone[i]) << "examination " << exams[i] << ", round " << round;
    }
  }
}

TEST_F(ToolRuns, EmptySlotIsRefused) {
  // Slot 1 of the new archive holds nothing.
  const std::string pdf = (root_ / "empty.pdf").string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", archive_.string(), "1"}, AnalyzeArgs(1),
        std::vector<std::string>{"report", archive_.string(), "1", "--pdf", pdf}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_NE(r.err.find("Исследование 1 не записано в архив"), std::string::npos) << args[0] << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(ToolRuns, RuleBaseFolderThatIsMissingIsToldAndExitsOne) {
  const int exam = Synth({});
  const fs::path rules = root_ / "missing";
  const RunResult r = Run({"analyze", archive_.string(), std::to_string(exam), "--rules", rules.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Ошибка загрузки базы правил из папки " + rules.string()), std::string::npos) << r.err;
}

// The birth year of record, import-orlix and import-wfdb, given with two digits or four, by the one rule
// of two-digit years (this year's last two digits and below are this century, above them the last);
// a year in neither spelling is refused by each, and nothing is stored.
TEST_F(ToolRuns, BirthYearOfTwoOrFourDigitsByTheOneRule) {
  if (const std::string missing = test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) GTEST_SKIP() << missing;
  const std::string hea = test_support::SharedFile("ludb/1.hea").string();
  const fs::path module = root_ / "module.json";
  std::ofstream(module) << "{}";
  const int year = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year + 1900;
  }();
  const int yy = year % 100;
  const auto twoDigits = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // The numbers a command stored (one line of record's JSON, import-orlix's entries, import-wfdb's number).
  const auto numbers = [](const std::string& cmd, const std::string& out) {
    std::vector<int> n;
    if (cmd == "import-wfdb") return std::vector<int>{std::atoi(out.c_str())};
    const json j = json::parse(out);
    if (cmd == "record") n.push_back(j["number"]);
    else for (const json& e : j["entries"]) n.push_back(e["number"]);
    return n;
  };
  struct Case {
    std::string given;
    int stored;  // the four-digit year read back; 0: refused
  };
  const std::vector<Case> cases{{"58", 1958},
                                {"1958", 1958},
                                {twoDigits(yy), year},
                                {twoDigits((yy + 1) % 100), (yy + 1) % 100 == 0 ? year + 1 - 100 : 1900 + yy + 1},
                                {std::to_string(year - 99), year - 99},
                                {"123", 0},
                                {std::to_string(year - 100), 0},
                                {"19x0", 0}};
  for (const std::string cmd : {"record", "import-orlix", "import-wfdb"}) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {cmd, archive_.string()};
      if (cmd == "record") args.insert(args.end(), {"--fio", "ТЕСТ", "--sex", "M", "--sim", module.string()});
      if (cmd == "import-orlix") args.insert(args.end(), {"--model", "03", "--fio", "ТЕСТ", "--sex", "M"});
      if (cmd == "import-wfdb") args.insert(args.end(), {hea, "--name", "ТЕСТ"});
      args.insert(args.end(), {"--birth-year", c.given});
      const auto before = FolderBytes(archive_);
      const RunResult r = Run(args);
      if (c.stored == 0) {
        EXPECT_EQ(r.exitCode, 2) << cmd << " " << c.given << ": " << r.out;
        EXPECT_NE(r.err.find("двумя последними цифрами (0..99) или четырьмя"), std::string::npos) << r.err;
        EXPECT_EQ(ChangedFiles(before, FolderBytes(archive_)), std::set<std::string>{}) << cmd << " " << c.given;
        continue;
      }
      ASSERT_EQ(r.exitCode, 0) << cmd << " " << c.given << ": " << r.err;
      for (const int n : numbers(cmd, r.out)) {
        const RunResult shown = Run({"show", archive_.string(), std::to_string(n)});
        EXPECT_EQ(json::parse(shown.out)["birth_year"], c.stored) << cmd << " " << c.given;
      }
    }
  }
}

TEST_F(ToolRuns, SexLettersOfBothAlphabets) {
  if (const std::string missing = test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) GTEST_SKIP() << missing;
  const std::string hea = test_support::SharedFile("ludb/1.hea").string();
  struct Case {
    const char* letter;
    const char* stored;  // as the catalogue prints it
  };
  for (const Case& c : {Case{"M", "M"}, Case{"F", "F"}, Case{"М", "M"}, Case{"Ж", "F"}, Case{"ж", "F"}}) {
    for (const std::string cmd : {"import-wfdb", "synth"}) {
      std::vector<std::string> args = {cmd, archive_.string()};
      if (cmd == "import-wfdb") args.insert(args.end(), {hea, "--name", "ТЕСТ"});
      args.insert(args.end(), {"--sex", c.letter});
      const RunResult r = Run(args);
      ASSERT_EQ(r.exitCode, 0) << cmd << " " << c.letter << ": " << r.err;
      const RunResult shown = Run({"show", archive_.string(), std::to_string(std::atoi(r.out.c_str()))});
      const std::string last = shown.out;
      EXPECT_NE(last.find(std::string("\"sex\":\"") + c.stored + "\""), std::string::npos) << cmd << " " << c.letter;
    }
  }
  for (const std::string cmd : {"import-wfdb", "synth"}) {
    std::vector<std::string> args = {cmd, archive_.string()};
    if (cmd == "import-wfdb") args.insert(args.end(), {hea, "--name", "ТЕСТ"});
    args.insert(args.end(), {"--sex", "X"});
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << cmd;
    EXPECT_NE(r.err.find("Пол задаётся буквой М или Ж (M или F), задано: X"), std::string::npos) << r.err;
  }
}

// A conclusion always names the rhythm: shared record 45 (sinus by its label, atrially paced; its P is
// negative in I and upright in aVR, so it is the ectopic rhythm under "Исключить") and drawn sinus rhythms
// with ventricular extrasystoles at 55 to 65/min.
TEST_F(ToolRuns, EveryConclusionNamesTheRhythm) {
  // sinus, ectopic, migration, fibrillation, flutter, atrial tachycardia, sinoatrial block
  const std::set<std::string> rhythm = {"2", "4", "5", "8", "9", "79", "10", "12", "15", "48", "17", "20"};
  if (const std::string missing = test_support::MissingShared({"ludb/45.hea"}); !missing.empty()) GTEST_SKIP() << missing;
  const std::string hea = test_support::SharedFile("ludb/45.hea").string();
  const RunResult imported = Run({"import-wfdb", archive_.string(), hea, "--name", "LUDB 45", "--sex", "F"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  std::vector<std::pair<std::string, int>> exams = {{"record 45", std::atoi(imported.out.c_str())}};
  for (const char* hr : {"55", "60", "65"}) exams.push_back({std::string(hr) + "/min", Synth({"--hr", hr, "--pvc", "4,8"})});
  for (const auto& [what, exam] : exams) {
    const RunResult r = Run(AnalyzeArgs(exam));
    ASSERT_EQ(r.exitCode, 0) << what << ": " << r.err;
    const json levels = json::parse(r.out)["levels"];
    std::vector<std::string> named;
    for (const auto& [statement, level] : levels.items())
      if (rhythm.count(statement) > 0 && level.get<int>() >= 2) named.push_back(statement);
    EXPECT_FALSE(named.empty()) << what << ": " << Conclusion(r.out).dump();
    if (what == "record 45") {
      EXPECT_EQ(named, std::vector<std::string>{"79"}) << Conclusion(r.out).dump();
    }
  }
}

TEST_F(ToolRuns, RuleCompilerCommandLineIsAnsweredInRussian) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  for (const Case& c : {Case{{}, "Не задана команда"}, Case{{"compile", "only.yaml"}, "Не задан обязательный параметр"},
                        Case{{"check", "a", "b"}, "Лишние аргументы"}, Case{{"frobnicate"}, "Не задана команда"}}) {
    std::string cmd = std::string("'") + VELTRUM_RULES_PATH + "'";
    for (const auto& a : c.args) cmd += " '" + a + "'";
    const fs::path err = root_ / "rules_err.txt";
    const int st = std::system((cmd + " >/dev/null 2>'" + err.string() + "'").c_str());
    EXPECT_EQ(WEXITSTATUS(st), 2) << cmd;
    const std::string text = ReadFileBytes(err);
    EXPECT_NE(text.find(c.text), std::string::npos) << cmd << ": " << text;
    EXPECT_NE(text.find("Справка: veltrum-rules --help"), std::string::npos) << text;
  }
}

// A cardiograph that stops answering at a call of the load (the Orlix-03 at its first, fifth and ninth
// call, the Orlix-06 at the load's Open, its directory and its last ECG): the device's error is told in
// Russian, the tool exits 1, and nothing is stored (once it ended on the uncaught error, exit 134). An
// Orlix-06 whose status query raises is not connected, as the window finds it.
TEST_F(ToolRuns, ImportFromACardiographThatStopsAnsweringStoresNothing) {
  struct Case {
    const char* model;
    int call;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {{"03", 1, 1, "Кардиограф не отвечает (Open(1)): ЭКГ не сохранены"},
                        {"03", 5, 1, "Кардиограф не отвечает (ReadECG(1))"},
                        {"03", 9, 1, "Кардиограф не отвечает (ReadECG(3))"},
                        {"06", 4, 1, "Кардиограф не отвечает (Open(1))"},
                        {"06", 5, 1, "Кардиограф не отвечает (GetDirectory)"},
                        {"06", 8, 1, "Кардиограф не отвечает (ReadECG(9))"},
                        {"06", 1, 2, "Нет связи с кардиографом!"}};
  const fs::path script = root_ / "orlix.json";
  Run({"catalog", archive_.string()});  // the start-up's own files made first
  const auto before = FolderBytes(archive_);
  for (const Case& c : cases) {
    std::ofstream(script) << R"({"timeout_at_call": )" << c.call << "}";
    const RunResult r = Run({"import-orlix", archive_.string(), "--model", c.model, "--sim", script.string(), "--fio",
                             "Иванов И.И.", "--birth-year", "60"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.model << ", call " << c.call << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.model << ", call " << c.call << ": " << r.err;
    EXPECT_EQ(ChangedFiles(before, FolderBytes(archive_)), std::set<std::string>{}) << c.model << ", call " << c.call;
  }
}

// ECGs shorter than the analysis needs for any finding, from the simulated cardio module (a short
// delivery) and from both cardiographs ("samples" 0, 1, 2, 19 and the minimum - 1): refused before
// anything is stored, the folder byte for byte as before, told as too short with their length, and the
// tool exits non-zero (import-orlix exited 0 after refusing them, `record` stored a flat line, and once
// 19 samples, 76 ms, were stored and analysed as "Отказ"). Beside a full ECG, import-orlix stores that
// one and exits 4.
TEST_F(ToolRuns, ECGsTooShortToAnalyseAreRefusedBeforeAnythingIsStored) {
  const fs::path script = root_ / "script.json";
  Run({"catalog", archive_.string()});  // the start-up's own files made first
  const auto before = FolderBytes(archive_);
  for (const int samples : {0, 1, 2, 19, veltrum::kMinStoredSamples - 1}) {
    for (const std::string cmd : {"record", "import-orlix 03", "import-orlix 06"}) {
      SCOPED_TRACE(cmd + ", " + std::to_string(samples) + " samples");
      std::vector<std::string> args = {cmd.substr(0, cmd.find(' ')), archive_.string(), "--fio", "ТЕСТ",
                                       "--birth-year", "60", "--sex", "M", "--sim", script.string()};
      if (cmd == "record") {
        std::ofstream(script) << R"({"faults": {"short": {"count": )" << samples << "}}}";
      } else {
        std::ofstream(script) << R"({"ecgs": [{"id": 3, "samples": )" << samples << "}]}";
        args.insert(args.end(), {"--model", cmd.substr(cmd.size() - 2)});
      }
      const RunResult r = Run(args);
      EXPECT_EQ(r.exitCode, cmd == "record" ? 1 : 4) << r.err;
      // The module delivering no sample at all delivered no ECG.
      const std::string told = cmd == "record" && samples == 0
                                   ? "Кардиомодуль не передал ЭКГ. Повторите регистрацию."
                                   : veltrum::codepage::Ansi1251ToUtf8(veltrum::ShortECGText(samples));
      EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
      EXPECT_EQ(ChangedFiles(before, FolderBytes(archive_, {"t_zakl.txt", "t_dom.txt"})), std::set<std::string>{});
    }
  }
  std::ofstream(script) << R"({"ecgs": [{"id": 3, "samples": 1}, {"id": 5}]})";
  const RunResult mixed = Run({"import-orlix", archive_.string(), "--model", "03", "--fio", "ТЕСТ", "--birth-year",
                               "60", "--sim", script.string()});
  EXPECT_EQ(mixed.exitCode, 4) << mixed.err;
  EXPECT_EQ(json::parse(mixed.out)["stored"], 1) << mixed.out;
}

// A store that fails names the file that failed, on every path of the tools that stores an examination
// (once `record`, `import-wfdb`, `synth`, `stats --rebuild` and the compare batch gave the bare status):
// a file the store writes is a link (to a copy outside the folder), which the store refuses; the folder
// and the copy stay as they were. A new examination writes dan2.dta; the rebuild writes only what its
// analysis changes, here the comment of dan.dta (stored empty), and the compare batch only the codes.
TEST_F(ToolRuns, AFailedStoreNamesItsFile) {
  if (const std::string missing = test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) GTEST_SKIP() << missing;
  const std::string hea = test_support::SharedFile("ludb/1.hea").string();
  const fs::path module = root_ / "module.json";
  std::ofstream(module) << "{}";
  Synth({"--hr", "75"});
  std::ofstream(archive_ / "z.dta", std::ios::binary) << std::string(5 * 11, '\0');
  {
    std::fstream dan(archive_ / "dan.dta", std::ios::binary | std::ios::in | std::ios::out);
    dan.seekp(103);  // examination 1's comment: its length
    dan.put('\0');
  }
  struct Case {
    std::vector<std::string> args;
    const char* says;  ///< what stands before the store's own text
    std::string link = "dan2.dta";
  };
  const std::string dir = archive_.string();
  const Case cases[] = {
      {{"record", dir, "--fio", "ТЕСТ", "--birth-year", "60", "--sex", "M", "--sim", module.string()},
       "Рекомендуется перезапустить"},
      {{"import-wfdb", dir, hea, "--name", "ТЕСТ", "--birth-year", "60"}, "Исследование не сохранено: "},
      {{"synth", dir, "--hr", "60"}, "Обследование не сохранено: "},
      {{"stats", dir, "--rebuild", "all"}, "Обследование 1 не сохранено: ", "dan.dta"},
      {{"compare-diagnostics", dir, "--prev", "z", "--new", "z"}, "Ошибка сохранения номера 1: ", "dgncodes.dta"}};
  const auto before = FolderBytes(archive_, {"t_zakl.txt", "t_dom.txt"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const fs::path copy = root_ / (c.link + "-copy");
    fs::copy_file(archive_ / c.link, copy);
    fs::remove(archive_ / c.link);
    fs::create_symlink(copy, archive_ / c.link);
    const std::string copied = ReadFileBytes(copy);
    const RunResult r = Run(c.args);
    EXPECT_NE(r.exitCode, 0);
    const std::string told = r.err + r.out;
    const std::size_t at = told.find(c.says);
    EXPECT_NE(at, std::string::npos) << told;
    if (at != std::string::npos) {
      EXPECT_NE(told.find(c.link, at), std::string::npos) << told;
    }
    EXPECT_EQ(ChangedFiles(before, FolderBytes(archive_, {"t_zakl.txt", "t_dom.txt"})), std::set<std::string>{});
    EXPECT_EQ(ReadFileBytes(copy), copied);
    fs::remove(archive_ / c.link);
    fs::rename(copy, archive_ / c.link);
  }
}

// A settings profile that is a FIFO, a link to /dev/zero or a file of 100 MB is treated as a missing one:
// a command and a window run at once with the defaults (once a FIFO blocked every command, /dev/zero
// grew without end and a large file made `window setup` run past 30 s). Each run has a time bound.
TEST_F(ToolRuns, ASettingsProfileThatIsNoFileIsTreatedAsMissing) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> xdg = saved ? std::optional<std::string>(saved) : std::nullopt;
  const fs::path config = root_ / "config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const fs::path ini = config / "veltrum" / "ecg.ini";
  const auto make = [&](const std::string& kind) {
    fs::remove_all(config);
    fs::create_directories(ini.parent_path());
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    }
    if (kind == "dev-zero") fs::create_symlink("/dev/zero", ini);
    if (kind == "large") {
      std::ofstream(ini, std::ios::binary) << "[Options]\r\nFilterMaxErrors=4\r\n";
      fs::resize_file(ini, 100u << 20);
    }
  };
  for (const std::string kind : {"fifo", "dev-zero", "large"}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"catalog", archive_.string()}, std::vector<std::string>{"window", "setup", archive_.string()}}) {
      make(kind);
      std::vector<std::string> bounded = {"60", VELTRUM_TOOL_PATH};
      bounded.insert(bounded.end(), command.begin(), command.end());
      const RunResult r = RunProgram("/usr/bin/timeout", bounded, root_);
      EXPECT_EQ(r.exitCode, 0) << kind << ", " << command[0] << (r.exitCode == 124 ? ": still running after 60 s" : "") << ": " << r.err;
    }
  }
  if (xdg) setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// A statistics file of 512 MiB (sparse) is counted by records: `stats` and the statistics window report
// it with their peak memory far below its size (once it was read whole, twice over, and a 1.9 GB file
// ended them on bad_alloc under a 3 GB limit).
TEST_F(ToolRuns, HugeStatisticsFileIsCountedInBoundedMemory) {
  const int exam = Synth({"--hr", "75"});
  ASSERT_EQ(Run({"stats", archive_.string(), "--add", std::to_string(exam)}).exitCode, 0);
  fs::path file;
  for (const auto& e : fs::directory_iterator(archive_))
    if (e.path().filename().string().rfind("stat", 0) == 0) file = e.path();
  ASSERT_FALSE(file.empty());
  constexpr std::uintmax_t kRecords = ((512u << 20) - 7210) / 19;
  fs::resize_file(file, 7210 + 19 * kRecords);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"stats", archive_.string()}, std::vector<std::string>{"window", "statistic", archive_.string()}}) {
    const auto [exitCode, peakKiB] = RunMeasured(command);
    EXPECT_EQ(exitCode, 0) << command[0];
    EXPECT_LT(peakKiB, 256 * 1024) << command[0] << ": peak resident memory " << peakKiB / 1024 << " MiB";
  }
}

}  // namespace

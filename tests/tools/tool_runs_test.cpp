// veltrum-tool runs as a new user meets them: analyses of one data folder at the same time, an empty
// examination slot, a missing rule-base folder, the sex letters of both alphabets, the rhythm every
// conclusion names, the rule compiler's command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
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

TEST_F(ToolRuns, SexLettersOfBothAlphabets) {
  const std::string hea = std::string(std::getenv("VELTRUM_SHARED_DATA")) + "/ludb/1.hea";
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
  const std::string hea = std::string(std::getenv("VELTRUM_SHARED_DATA")) + "/ludb/45.hea";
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

}  // namespace

// veltrum-tool analyze with the conclusion: a rule base compiled in the test, the conclusion as the
// work window reads it back, the result codes, urgency, comment and levels, English, and a rule base
// that fails to load (refused).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/rule_base_tool_test.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

const char* kRules = R"yaml(
conditions:
  - {name: RATE, type: value, column: pmHR, op: ">", limit: 0}
  - {name: NEVER, type: value, column: pmHR, op: ">", limit: 1000}
statements:
  - {name: RHYTHM, ru: "Ритм определён", en: "Rhythm found", short_ru: "Ритм", urgency: 0, parts: [RATE]}
  - {name: FAST, ru: "Тахикардия", en: "Tachycardia", urgency: 2, parts: [NEVER]}
print_order: [RHYTHM, FAST]
)yaml";

class AnalyzeConclusion : public RuleBaseToolTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpRules(kRules));
    exam_ = Synth({});
    rhythm_ = RecordNumber("RHYTHM");
  }
  /// analyze with these arguments only (the rule base is one of them where a test wants it).
  json Analyze(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"analyze", archive_.string(), std::to_string(exam_)};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
  }
  int exam_ = 0;
  int rhythm_ = 0;
};

TEST_F(AnalyzeConclusion, ConclusionOfTheCompiledRuleBase) {
  const json out = Analyze({"--rules", rules_.string()});
  ASSERT_FALSE(out["failed"].get<bool>());
  // The conclusion file holds the conclusion, which is no refusal.
  EXPECT_EQ(out["refusal"], json::array());
  EXPECT_EQ(out["zakl_lines"], json::parse(R"(["1", "1", "-Ритм определён", "0", "2", " Норма ", "1"])"));
  EXPECT_EQ(out["conclusion"]["main"],
            json::parse(R"([{"style": 1, "text": "-Ритм определён"}, {"style": 2, "text": " Норма "}])"));
  EXPECT_EQ(out["conclusion"]["dynamics"], json::array());
  EXPECT_EQ(out["conclusion"]["recommendations"], json::array());
  EXPECT_EQ(out["result_codes"], json::array({rhythm_}));
  EXPECT_EQ(out["cito"], 0);
  EXPECT_EQ(out["comment"], "   Норма");
  EXPECT_EQ(out["levels"], json({{std::to_string(rhythm_), 4}}));
  EXPECT_EQ(out["electrode_warning"], false);
  EXPECT_EQ(out["rule_base"]["rule_load_error"], 0);
  EXPECT_EQ(out["rule_base"]["counts"]["us7.dta"], 115);

  const json en = Analyze({"--rules", rules_.string(), "--english"});
  EXPECT_EQ(en["conclusion"]["main"][0]["text"], "-Rhythm found");
  EXPECT_EQ(en["conclusion"]["main"][1]["text"], " Norm ");

  // Setting key 11 leaves the norm line out, as in the work window.
  fs::create_directories(root_ / "veltrum");
  std::ofstream(root_ / "veltrum" / "ecg.ini") << "[Options]\r\nMSK_NOT_SHOW_NORMA=1\r\n";
  const json noNorm = Analyze({"--rules", rules_.string()});
  EXPECT_EQ(noNorm["conclusion"]["main"], json::parse(R"([{"style": 1, "text": "-Ритм определён"}])"));
  EXPECT_EQ(noNorm["comment"], "Ритм");
}

TEST_F(AnalyzeConclusion, RuleBaseThatFailsToLoadIsRefused) {
  fs::create_directories(root_ / "empty");
  const RunResult r = Run({"analyze", archive_.string(), std::to_string(exam_), "--rules", (root_ / "empty").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Ошибка загрузки базы правил из папки"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The printed report carries the conclusion the writer made: its two lines (finding and norm).
TEST_F(AnalyzeConclusion, ReportCarriesTheConclusion) {
  const fs::path pdf = root_ / "report.pdf";
  const RunResult r = Run({"report", archive_.string(), std::to_string(exam_), "--pdf", pdf.string(), "--rules",
                           rules_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["conclusion_lines"], 2);
  EXPECT_GT(fs::file_size(pdf), 0u);
}

}  // namespace

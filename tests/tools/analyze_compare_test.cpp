// veltrum-tool analyze DIR N --compare M: the earlier examination analysed first and its levels kept for
// the comparison, the current one's own results unchanged by it, an earlier ECG that is refused, and
// bad comparison numbers refused with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "tests/tools/rule_base_tool_test.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

// Two statements, so that a slow and a fast ECG get different levels.
const char* kRules = R"yaml(
conditions:
  - {name: RATE, type: value, column: pmHR, op: ">", limit: 0}
  - {name: FASTRATE, type: value, column: pmHR, op: ">", limit: 80}
statements:
  - {name: RHYTHM, ru: "Ритм определён", en: "Rhythm found", short_ru: "Ритм", urgency: 0, parts: [RATE]}
  - {name: FAST, ru: "Тахикардия", en: "Tachycardia", short_ru: "Тахи", urgency: 2, parts: [FASTRATE]}
print_order: [RHYTHM, FAST]
)yaml";

class AnalyzeCompare : public RuleBaseToolTest {
 protected:
  void SetUp() override { SetUpRules(kRules); }
  json Compare(int exam, int earlier) const { return Analyze(exam, {"--compare", std::to_string(earlier)}); }
};

// The fields of the current ECG's own analysis, which the comparison must leave as they are: all but
// the dynamics section and the text of the conclusion file, which holds it too.
json OwnResults(json out) {
  out.erase("compare");
  out.erase("zakl_lines");
  out.erase("refusal");
  out["conclusion"].erase("dynamics");
  return out;
}

TEST_F(AnalyzeCompare, EarlierEcgIsAnalysedFirstAndTheCurrentOneKeepsItsOwnResults) {
  const int slow = Synth({"--hr", "60"});
  const int fast = Synth({"--hr", "100"});
  const json slowAlone = Analyze(slow);
  const json fastAlone = Analyze(fast);
  ASSERT_NE(slowAlone["levels"], fastAlone["levels"]);  // the two ECGs differ in the rule base

  for (const auto& [current, earlier, earlierAlone] :
       {std::tuple{fast, slow, slowAlone}, std::tuple{slow, fast, fastAlone}}) {
    SCOPED_TRACE("current " + std::to_string(current));
    const json out = Compare(current, earlier);
    ASSERT_TRUE(out.contains("compare"));
    EXPECT_EQ(out["compare"], json({{"number", earlier}, {"failed", false}, {"levels", earlierAlone["levels"]}}));
    EXPECT_EQ(OwnResults(out), OwnResults(current == fast ? fastAlone : slowAlone));
  }
  EXPECT_FALSE(fastAlone.contains("compare"));
}

TEST_F(AnalyzeCompare, RefusedEarlierEcgLeavesTheCurrentOneWithoutComparison) {
  const int refused = Synth({"--rr", "900"});
  const int current = Synth({"--hr", "75"});
  ASSERT_TRUE(Analyze(refused)["failed"].get<bool>());
  json out = Compare(current, refused);
  EXPECT_EQ(out["compare"], json({{"number", refused}, {"failed", true}, {"levels", json::object()}}));
  EXPECT_FALSE(out["failed"].get<bool>());
  const json alone = Analyze(current);
  EXPECT_EQ(out["conclusion"]["dynamics"], json::array());
  out.erase("compare");
  EXPECT_EQ(out, alone);
}

struct BadCompareCase {
  const char* name;
  const char* number;  ///< "current" and "blank" stand for the analysed and a never stored examination
  const char* message;
};

class BadCompare : public AnalyzeCompare, public ::testing::WithParamInterface<BadCompareCase> {};

TEST_P(BadCompare, IsRefusedWithNothingWritten) {
  const int current = Synth({"--hr", "70"});
  const int blank = current + 1;
  const std::string number = std::string(GetParam().number) == "current" ? std::to_string(current)
                             : std::string(GetParam().number) == "blank" ? std::to_string(blank)
                                                                         : GetParam().number;
  const RunResult r = AnalyzeRun(current, {"--compare", number});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_FALSE(fs::exists(archive_ / "t_zakl.txt"));
}

const BadCompareCase kBadCompareCases[] = {
    {"Zero", "0", "вне архива: 0 (в архиве 1..5)"},
    {"Negative", "-1", "вне архива: -1"},
    {"PastTheArchive", "6", "вне архива: 6"},
    {"TheAnalysedExamination", "current", "должно отличаться от анализируемого"},
    {"NeverStored", "blank", "не записано в архив"},
    {"NotANumber", "два", "Неверное значение параметра --compare"},
};
INSTANTIATE_TEST_SUITE_P(Tool, BadCompare, ::testing::ValuesIn(kBadCompareCases),
                         [](const ::testing::TestParamInfo<BadCompareCase>& p) { return std::string(p.param.name); });

}  // namespace

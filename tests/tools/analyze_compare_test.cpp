// veltrum-tool analyze DIR N --compare M: the earlier examination analysed first and its levels kept for
// the comparison, the current one's own results unchanged by it, an earlier ECG that is refused, bad
// comparison numbers refused with nothing written, and the dynamics section the conclusion gets (as the
// work window reads it back and as the conclusion file holds it): identical ECGs give the heading and
// " без динамики" only, a faster rate the rate difference and the appearance of the rate statement, a
// slower one its disappearance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "tests/tools/rule_base_tool_test.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

// Two statements, so that a slow and a fast ECG get different levels; the dynamics table follows the
// appearance and disappearance of the fast rate.
const char* kRules = R"yaml(
conditions:
  - {name: RATE, type: value, column: pmHR, op: ">", limit: 0}
  - {name: FASTRATE, type: value, column: pmHR, op: ">", limit: 80}
statements:
  - {name: RHYTHM, ru: "Ритм определён", en: "Rhythm found", short_ru: "Ритм", urgency: 0, parts: [RATE]}
  - {name: FAST, ru: "Тахикардия", en: "Tachycardia", short_ru: "Тахи", urgency: 2, parts: [FASTRATE]}
print_order: [RHYTHM, FAST]
dynamics_table:
  - {statement: FAST}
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

// The earlier ECG's run is the first to write the conclusion file; its failure is reported as that run's.
TEST_F(AnalyzeCompare, UnwritableConclusionFileIsReportedForTheEarlierEcg) {
  const int earlier = Synth({"--hr", "60"});
  const int current = Synth({"--hr", "70"});
  fs::create_directories(archive_ / "t_zakl.txt");  // a folder in its place cannot be opened for writing
  const RunResult r = AnalyzeRun(current, {"--compare", std::to_string(earlier)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("t_zakl.txt (сравнение): Нет доступа к файлу"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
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

// ---- The dynamics section of two examinations of one patient ----

class CompareDynamics : public AnalyzeCompare {
 protected:
  // One patient: the same name, sex and birth year for every examination.
  int SynthPatient(const std::string& hr) const {
    return Synth({"--hr", hr, "--name", "Петров П.П.", "--sex", "М", "--birth-year", "1960"});
  }
};

// The examinations are stored today; the heading names the earlier one by number and date.
std::string Heading(int earlier) {
  const std::time_t now = std::time(nullptr);
  char date[16];
  std::strftime(date, sizeof date, "%d.%m.%Y", std::localtime(&now));
  return "            По сравнению с ЭКГ  N " + std::to_string(earlier) + "  от " + date;
}

// The lines of the conclusion file from the dynamics tag "8" to the tag "7" that ends it.
std::vector<std::string> DynamicsSection(const json& out) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const auto& l : out["zakl_lines"]) {
    const std::string s = l.get<std::string>();
    if (s == "8") inside = true;
    if (inside) lines.push_back(s);
    if (inside && s == "7") break;
  }
  return lines;
}

TEST_F(CompareDynamics, IdenticalEcgsGiveNoDynamics) {
  const int earlier = SynthPatient("70");
  const int current = SynthPatient("70");
  const json out = Analyze(current, {"--compare", std::to_string(earlier)});
  const std::vector<std::string> expected = {"8", "3", Heading(earlier), "0", "", "1", " без динамики", "7"};
  EXPECT_EQ(DynamicsSection(out), expected);
  EXPECT_EQ(out["conclusion"]["dynamics"],
            json::array({{{"style", 3}, {"text", Heading(earlier)}}, {{"style", 1}, {"text", " без динамики"}}}));
  EXPECT_LE(out["cito"].get<int>(), 4);
}

struct RateChangeCase {
  const char* name;
  const char* earlierHr;
  const char* currentHr;
  const char* changeLine;  ///< the line the rate statement's change gives
};

class RateChange : public CompareDynamics, public ::testing::WithParamInterface<RateChangeCase> {};

TEST_P(RateChange, GivesTheRateDifferenceAndTheStatementChange) {
  const int earlier = SynthPatient(GetParam().earlierHr);
  const int current = SynthPatient(GetParam().currentHr);
  const double before = Analyze(earlier)["cur_meas"]["tc"][0]["pmHR"].get<double>();
  const json out = Analyze(current, {"--compare", std::to_string(earlier)});
  const double now = out["cur_meas"]["tc"][0]["pmHR"].get<double>();
  const long d = std::lround(static_cast<float>(now - before));
  ASSERT_GE(std::labs(d), 10) << "the two records must differ in rate";
  const std::string rate = "   ЧСС " + std::string(d > 0 ? "+" : "") + std::to_string(d);

  const json& dyn = out["conclusion"]["dynamics"];
  ASSERT_EQ(dyn.size(), 3u) << dyn.dump();
  EXPECT_EQ(dyn[0], json({{"style", 3}, {"text", Heading(earlier)}}));
  EXPECT_NE(dyn[1]["text"].get<std::string>().find(rate), std::string::npos) << dyn[1] << " lacks " << rate;
  EXPECT_EQ(dyn[2]["text"], GetParam().changeLine);
}

const RateChangeCase kRateChangeCases[] = {
    {"Faster", "60", "100", "-Отмеч. появление Тахикардия"},
    {"Slower", "100", "60", "-Не регистрируется Тахикардия"},
};
INSTANTIATE_TEST_SUITE_P(Tool, RateChange, ::testing::ValuesIn(kRateChangeCases),
                         [](const ::testing::TestParamInfo<RateChangeCase>& p) { return std::string(p.param.name); });

// ---- The noise allowance of the change conditions, which takes the larger noise of the two ECGs ----

// Changes of the P and T amplitudes by more than 0.5 mm in any lead; the allowance of these columns is
// the atrial-wave level (column 43) of the lead in either ECG.
const char* kChangeRules = R"yaml(
conditions:
  - {name: RATE, type: value, column: pmHR, op: ">", limit: 0}
  - {name: P_CHANGE, type: change, a: pmP, op: differs, limit: 0.5, scope: "at least 1 of all"}
  - {name: T_CHANGE, type: change, a: pmTPlus, op: differs, limit: 0.5, scope: "at least 1 of all"}
statements:
  - {name: RHYTHM, ru: "Ритм определён", en: "Rhythm found", short_ru: "Ритм", urgency: 0, parts: [RATE]}
  - {name: P_CHANGED, ru: "Изменение зубца P", en: "P wave changed", mark: dynamics, urgency: 2, parts: [P_CHANGE]}
  - {name: T_CHANGED, ru: "Изменение зубца T", en: "T wave changed", mark: dynamics, urgency: 2, parts: [T_CHANGE]}
print_order: [RHYTHM, P_CHANGED, T_CHANGED]
)yaml";

class ChangeNoise : public RuleBaseToolTest {
 protected:
  void SetUp() override { SetUpRules(kChangeRules); }
  int SynthPatient(std::vector<std::string> options) const {
    options.insert(options.end(), {"--hr", "70", "--seed", "3", "--name", "Петров П.П.", "--sex", "М", "--birth-year", "1960"});
    return Synth(options);
  }
};

// The largest change of a column over the leads beyond its allowance, and without the allowance, between
// two separately analysed records.
struct Change {
  double raw = 0, beyondNoise = -100;
};
Change LargestChange(const json& earlier, const json& current, const char* column) {
  Change c;
  for (int l = 1; l <= 12; ++l) {
    const json& a = current["cur_meas"]["tc"][l];
    const json& b = earlier["cur_meas"]["tc"][l];
    const double d = std::fabs(a[column].get<double>() - b[column].get<double>());
    const double noise = std::max(a["pmAFib"].get<double>(), b["pmAFib"].get<double>());
    c.raw = std::max(c.raw, d);
    c.beyondNoise = std::max(c.beyondNoise, d - noise);
  }
  return c;
}

// A noisy earlier ECG (white noise of 80 uV, the same beats) against a clean current one: the P and T
// amplitudes read differently, but only as far as the earlier ECG's noise allows, so no change is stated.
// The same earlier ECG against a current one with taller chest T waves gives the T change.
TEST_F(ChangeNoise, NoiseOfTheEarlierEcgAloneGivesNoChange) {
  const int noisy = SynthPatient({"--noise", "8"});
  const int clean = SynthPatient({});
  const int tallT = SynthPatient({"--chest-scale", "1.5"});
  const json earlier = Analyze(noisy);
  for (const char* column : {"pmP", "pmTPlus"}) {
    const Change c = LargestChange(earlier, Analyze(clean), column);
    EXPECT_GT(c.raw, 0.5) << column << ": the noise alone must read as a change without its allowance";
    EXPECT_LE(c.beyondNoise, 0.5) << column;
  }
  const std::vector<std::string> same = DynamicsSection(Analyze(clean, {"--compare", std::to_string(noisy)}));
  ASSERT_GE(same.size(), 3u);
  EXPECT_EQ(same[2], Heading(noisy));
  EXPECT_EQ(std::vector<std::string>(same.end() - 3, same.end()), (std::vector<std::string>{"1", " без динамики", "7"}));
  for (const std::string& line : same) EXPECT_EQ(line.find("Изменение"), std::string::npos) << line;

  const json changed = Analyze(tallT, {"--compare", std::to_string(noisy)});
  ASSERT_GT(LargestChange(earlier, Analyze(tallT), "pmTPlus").beyondNoise, 0.5);
  const std::vector<std::string> section = DynamicsSection(changed);
  EXPECT_NE(std::find(section.begin(), section.end(), "-Изменение зубца T"), section.end()) << changed["zakl_lines"].dump();
}

}  // namespace

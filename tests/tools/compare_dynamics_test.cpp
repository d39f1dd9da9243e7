// Two examinations of one patient through veltrum-tool analyze --compare: the dynamics section the
// conclusion gets, as the work window reads it back and as the conclusion file holds it. Identical ECGs
// give the heading and " без динамики" only; a faster rate gives the rate difference and the appearance
// of the rate statement; a slower one its disappearance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/rule_base_tool_test.h"

namespace {

using namespace veltrum::tooltest;
using nlohmann::json;

// A fast rate is a statement of its own, and the dynamics table follows its appearance and disappearance.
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

class CompareDynamics : public RuleBaseToolTest {
 protected:
  void SetUp() override { SetUpRules(kRules); }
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

}  // namespace

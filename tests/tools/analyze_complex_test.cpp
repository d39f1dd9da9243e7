// veltrum-tool analyze --complex ROW,CYCLE,LEAD: requests the record cannot answer are refused before
// anything is written; the description is null until stage 3 runs in analyze; and the printed
// description of a complex recognised by the chain harness.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/measurement/stage3/recognition_chain.h"
#include "tests/tools/tool_runner.h"
#include "tools/analyze_complex.h"

namespace veltrum {
namespace {

using namespace veltrum::tooltest;
using nlohmann::json;

class AnalyzeComplexTool : public ToolArchiveTest {
 protected:
  int Synth(const std::vector<std::string>& options) const {
    std::vector<std::string> args = {"synth", archive_.string()};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::atoi(r.out.c_str());
  }
};

// Once stage 3 has run the complex printed is the one stored in the lead's cycle table.
TEST_F(AnalyzeComplexTool, StageThreeDescribesTheComplex) {
  const int exam = Synth({});
  const RunResult r = Run({"analyze", archive_.string(), std::to_string(exam), "--complex", "1,3,aVR"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out["stage"], "stage4");
  ASSERT_TRUE(out.contains("complex"));
  ASSERT_FALSE(out["complex"].is_null());
  const json& stored = out["rows"][0]["descriptions"][3]["cycles"][2];  // aVR is channel 4 of the row
  EXPECT_EQ(out["complex"]["ref_pts"], stored["ref_pts"]);
  EXPECT_EQ(out["complex"]["recog_fail"], stored["recog_fail"]);
  EXPECT_GT(out["complex"]["ref_pts"]["qrs_onset"].get<int>(), 0);
}

struct RefusedCase {
  std::string request;
  std::string reasonStart;  // UTF-8
};

class AnalyzeComplexRefused : public AnalyzeComplexTool, public ::testing::WithParamInterface<RefusedCase> {};

// Six channels: row 1 holds I, II, III, V1, V2, V3 and row 2 aVR, aVL, aVF, V4, V5, V6.
TEST_P(AnalyzeComplexRefused, NothingPrintedNorWritten) {
  const RefusedCase& c = GetParam();
  const int exam = Synth({"--channels", "6"});
  const fs::path zakl = archive_ / "t_zakl.txt";
  { std::ofstream(zakl, std::ios::binary) << "marker"; }
  const RunResult r = Run({"analyze", archive_.string(), std::to_string(exam), "--complex", c.request});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(r.err.rfind(c.reasonStart, 0), 0u) << r.err;
  if (c.reasonStart.rfind("Цикла", 0) != 0) {
    EXPECT_EQ(ReadFileBytes(zakl), "marker");  // refused before the analysis
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AnalyzeComplexRefused,
    ::testing::Values(RefusedCase{"1,3,aVR", "Отведение AVR не записано в строке 1"},
                      RefusedCase{"2,3,V1", "Отведение V1 не записано в строке 2"},
                      RefusedCase{"3,3,II", "Неверное значение --complex"},
                      RefusedCase{"1,31,II", "Неверное значение --complex"},
                      RefusedCase{"1,3,V7", "Неверное значение --complex"},
                      RefusedCase{"1,3", "Неверное значение --complex"},
                      RefusedCase{"1,29,II", "Цикла 29 нет в строке 1"}));

TEST(AnalyzeComplexRequestTest, LeadByNumberOrNameInAnyCase) {
  tool::ComplexRequest r;
  EXPECT_EQ(tool::ParseComplexRequest("2,7,avf", r), "");
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(r.cycle, 7);
  EXPECT_EQ(r.lead, 6);
  EXPECT_EQ(tool::ParseComplexRequest("1,1,12", r), "");
  EXPECT_EQ(r.lead, 12);
  EXPECT_NE(tool::ParseComplexRequest("1,1,13", r), "");
  EXPECT_NE(tool::ParseComplexRequest("1, 1,II", r), "");
}

TEST(AnalyzeComplexStageTest, DescriptionsFromStageThreeOn) {
  for (const char* s : {"preparation", "stage1", "stage2", ""}) EXPECT_FALSE(tool::StageDescribesComplexes(s)) << s;
  for (const char* s : {"stage3", "avg_complex"}) EXPECT_TRUE(tool::StageDescribesComplexes(s)) << s;
}

// The printed description of a complex the chain harness recognised: points by name, stored units.
TEST(AnalyzeComplexJsonTest, DescriptionOfARecognisedComplex) {
  test::RecognitionChain chain(synth::SynthOptions{});
  ASSERT_TRUE(chain.Ok());
  chain.RecognizeLeft(1, 2, 3);
  const json j = tool::ComplexDescriptionJson({1, 3, 2});
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(j["lead"], "II");
  EXPECT_EQ(j["recog_fail"], 0);
  ASSERT_EQ(j["ref_pts"].size(), 20u);
  EXPECT_EQ(j["ref_pts"]["p_onset"], a.RefPts[2][3][1]);
  EXPECT_EQ(j["ref_pts"]["qrs_onset"], a.RefPts[2][3][6]);
  EXPECT_EQ(j["ref_pts"]["r_apex"], a.RefPts[2][3][9]);
  EXPECT_EQ(j["ref_pts"]["u_end"], 0);
  ASSERT_EQ(j["c3"].size(), 29u);
  EXPECT_DOUBLE_EQ(j["c3"][0].get<double>(), a.C3[2][3][1]);   // P+ in 0.1 mV
  EXPECT_DOUBLE_EQ(j["c3"][24].get<double>(), a.C3[2][3][25]);  // PQ in seconds
  EXPECT_GT(j["c3"][24].get<double>(), 0.1);
  ASSERT_EQ(j["p3"].size(), 15u);
  EXPECT_EQ(j["p3"][0], 2);  // positive P
}

}  // namespace
}  // namespace veltrum

// Whole conclusions: a synthetic ECG analysed by veltrum-tool with the default rule base gives, byte for
// byte, the conclusion file its criteria and the generator's truth call for (tests/interpretation/
// conclusion_cases.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/interpretation/conclusion/conclusion_cases.h"

namespace veltrum::conclusions {
namespace {

class EndToEndConclusion : public ::testing::TestWithParam<ConclusionCase> {};

TEST_P(EndToEndConclusion, MatchesTheExpectedFile) {
  const ConclusionCase& c = GetParam();
  const std::string expected = ExpectedBytes(VELTRUM_CONCLUSION_CASES, c);
  ASSERT_FALSE(expected.empty()) << "no expected file for " << c.name;
  const CaseRun run = RunCase(c, VELTRUM_TOOL_PATH, VELTRUM_DEFAULT_RULES, fs::temp_directory_path());
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.zakl == expected) << "expected | actual\n" << SideBySide(expected, run.zakl);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndConclusion, ::testing::ValuesIn(CheckedCases()),
                         [](const ::testing::TestParamInfo<ConclusionCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace veltrum::conclusions

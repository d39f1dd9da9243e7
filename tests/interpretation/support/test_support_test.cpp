// The shared test support binds the dictionary's names to their places in the measurement record and
// fails a test on a name it does not know.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/rule_base.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;

TEST(MeasBuilder, NamesBindToTheirPlaces) {
  // Rows 1 to 12 are I, II, III, aVR, aVL, aVF and V1 to V6, so aVF is row 6 and V2 row 8.
  const TMeasRec m = MeasBuilder()
                         .Set("pmHR", 72)
                         .Set("pmST", "V2, aVF", -1.5)
                         .Set("pmQRS", "all", 0.1)
                         .Set("tpTShape", "V1-V3", 3)
                         .Set("ftAVRatio", 2)
                         .Set("ftSex", 2);
  EXPECT_EQ(m.TC[0][pmHR], 72);
  EXPECT_EQ(m.TC[8][pmST], -1.5);
  EXPECT_EQ(m.TC[6][pmST], -1.5);
  // Row 7 is V1, which lies between the two named leads: a comma makes a list, not a range.
  EXPECT_EQ(m.TC[7][pmST], 0);
  for (int lead = 1; lead <= 12; ++lead) EXPECT_EQ(m.TC[lead][pmQRS], 0.1);
  // "all" covers the twelve leads and leaves row 0 alone.
  EXPECT_EQ(m.TC[0][pmQRS], 0);
  // V3 in row 9 is the last lead of the range V1-V3, and V4 in row 10 must stay untouched.
  EXPECT_EQ(m.TP[9][5], 3);
  EXPECT_EQ(m.TP[10][5], 0);
  EXPECT_EQ(m.Tp0[ftAVRatio], 2);
  EXPECT_EQ(m.Tp0[ftSex], 2);
}

// Each check passes only if the statement raises exactly one non-fatal failure whose message
// contains the given text, so a call must not report twice on its way through both overloads.
TEST(MeasBuilder, WrongNamesFailTheTest) {
  EXPECT_NONFATAL_FAILURE(MeasBuilder().Set("pmNothing", 1), "pmNothing");
  EXPECT_NONFATAL_FAILURE(MeasBuilder().Set("tpTShape", 3), "name the leads");
  EXPECT_NONFATAL_FAILURE(MeasBuilder().Set("ftSex", "V1", 1), "no value per lead");
  EXPECT_NONFATAL_FAILURE(MeasBuilder().Set("pmST", "V7", 1), "V7");
  EXPECT_NONFATAL_FAILURE(MeasBuilder().Set("ftSex", 1.5), "whole");
}

TEST(TestRules, NumbersAndTypesByName) {
  testing::TestRules rules(R"yaml(
conditions:
  - {name: HR_LOW, type: value, column: pmHR, op: "<", limit: 40}
  - {name: C, type: compound, of: [HR_LOW]}
statements:
  - {name: S, num: 20, ru: "Брадикардия", parts: [C]}
)yaml");
  // The numbers are the condition types: 2 for a value, 5 for a compound, 7 for a statement.
  EXPECT_EQ(rules.Type("HR_LOW"), 2);
  EXPECT_EQ(rules.Type("C"), 5);
  EXPECT_EQ(rules.Type("S"), 7);
  EXPECT_EQ(rules.Num("S"), 20);
  // The source is UTF-8, while the table holds the phrase in code page 1251.
  EXPECT_EQ(Rules().Statements[20].PhraseRu.Str(), Ansi("Брадикардия"));
  EXPECT_NONFATAL_FAILURE(rules.Num("NOTHING"), "NOTHING");
}

}  // namespace
}  // namespace veltrum

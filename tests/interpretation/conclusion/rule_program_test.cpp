// The walk of a rule program: its ends, the type switches, the types it passes over, the reciprocal
// pair rule of scope 9, the choice of the statics or dynamics program and the truth dumps.
#include "interpretation/conclusion/rule_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/record_file.h"
#include "rule_folder.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;

// A chain in which each link reads the one before: S needs the count K, K needs the compound C,
// and C needs HR_LOW. MALE belongs to no part of it and only serves as a record of a type that the
// walk passes over.
const char* kProgramSource = R"yaml(
conditions:
  - {name: HR_LOW, type: value, column: pmHR, op: "<", limit: 40}
  - {name: MALE, type: feature, feature: ftSex, values: [1]}
  - {name: C, type: compound, of: [HR_LOW]}
  - {name: K, type: count, need: 1, of: [C]}
statements:
  - {name: S, ru: "Брадикардия", parts: [K]}
)yaml";

// Writes the entries from position 1 on, since Entries counts from 1. The rest is filled with 0,
// which ends the walk, so nothing of an earlier program is run after a shorter one. The list may
// hold at most as many entries as the record.
void SetProgram(RuleProgramRec& p, const std::vector<int>& entries) {
  p.Entries.Fill(0);
  for (std::size_t i = 0; i < entries.size(); ++i) p.Entries[static_cast<int>(i) + 1] = static_cast<std::int16_t>(entries[i]);
}

// A negative entry switches the condition type and a positive one names a record of the current
// type. The walk starts with type 5: two cases give c first, without a -5 before it.
TEST(RunRuleProgram, WalksTheEntriesInOrder) {
  TestRules rules(kProgramSource);
  const int c = rules.Num("C"), k = rules.Num("K"), s = rules.Num("S"), hr = rules.Num("HR_LOW");
  const int male = rules.Num("MALE");
  struct Case {
    const char* what;
    std::vector<int> entries;
    int c, k, s;
  };
  // Order decides the outcome. In the second case c becomes 1, k reads it and becomes 1, and s
  // reads k and reaches level 4. In the third case s comes before k, finds its count still 0 and
  // stays at 0, although c and k hold afterwards. In the last case the numbers lie beyond the
  // tables or the loaded records, such as 901 and 899 for compounds; they are skipped without
  // ending the walk, and c is still evaluated.
  const Case cases[] = {
      {"first entry 0", {0, -5, c, -6, k, -7, s}, 0, 0, 0},
      {"types 5, 6, 7", {c, -6, k, -7, s}, 1, 1, 4},
      {"a statement before its count", {-7, s, -5, c, -6, k}, 1, 1, 0},
      {"nothing after a 0", {-5, c, 0, -6, k}, 1, 0, 0},
      {"types 1 to 4 passed over", {-1, male, -2, hr, -3, 1, -4, 1, -8, c, -9, 1, -10, 1, -6, k}, 0, 0, 0},
      {"a record beyond its table", {-5, 901, 899, -6, 91, 89, -7, 116, 114, -5, c}, 1, 0, 0},
  };
  for (const Case& x : cases) {
    // Truth bytes outlive a run, so each case starts from a reset state, and HR_LOW is set after
    // the reset.
    testing::ResetRuleRunState();
    Glob().CurMeas = MeasBuilder().Set("pmHR", 30).Set("ftSex", 1);
    Truth().Truth.Cond2[hr] = 1;  // the writer's evaluation over leads
    SetProgram(Rules().StaticProgram, x.entries);
    RunRuleProgram();
    const RuleTruth& t = Truth().Truth;
    EXPECT_EQ(t.Cond5[c], x.c) << x.what;
    EXPECT_EQ(t.Cond6[k], x.k) << x.what;
    EXPECT_EQ(t.Levels[s], x.s) << x.what;
    // MALE would match the measurement, with ftSex 1, so a 0 here shows that the walk did not
    // evaluate it.
    EXPECT_EQ(t.Cond1[male], 0) << x.what;
  }
}

TEST(RunRuleProgram, EndsAfterEntryOneThousand) {
  TestRules rules(kProgramSource);
  // Filled with -5 rather than 0, because a 0 would end the walk early; repeated switches to the
  // same type do nothing else. Vector index i is entry i + 1, so the statement at ProgramLength -
  // 1 sits in the very last entry.
  std::vector<int> entries(ProgramLength, -5);
  entries[1] = rules.Num("C");
  entries[2] = -6;
  entries[3] = rules.Num("K");
  entries[ProgramLength - 2] = -7;
  entries[ProgramLength - 1] = rules.Num("S");
  SetProgram(Rules().StaticProgram, entries);
  Truth().Truth.Cond2[rules.Num("HR_LOW")] = 1;
  RunRuleProgram();
  EXPECT_EQ(Truth().Truth.Levels[rules.Num("S")], 4) << "entry 1000 is evaluated";
}

// The same number is looked up in a different table once the dynamics are selected. The program is
// C alone, again relying on type 5 as the starting type.
TEST(RunRuleProgram, TheDynamicsProgramWhenTheDynamicsAreSelected) {
  TestRules rules(kProgramSource);
  Truth().Truth.Cond2[rules.Num("HR_LOW")] = 1;
  SetProgram(Rules().DynamicProgram, {rules.Num("C")});
  Truth().DynamicsSelected = true;
  RunRuleProgram();
  EXPECT_EQ(Truth().Truth.Cond5[rules.Num("C")], 0) << "the dynamics table has no compound C";
  // Record and count are copied together, so that the number of C lies within the loaded dynamics
  // table; the unchanged program then finds it.
  Rules().DynCompoundConds[rules.Num("C")] = Rules().CompoundConds[rules.Num("C")];
  Rules().DynCompoundConds.Count = Rules().CompoundConds.Count;
  RunRuleProgram();
  EXPECT_EQ(Truth().Truth.Cond5[rules.Num("C")], 1);
}

// The pair holds when the first sub-condition is met in both leads, or in one lead while the
// second is met in the other. With 2 and 0, ST_UP holds in V2, but 0 is not below -1 in V3, so the
// pair fails.
TEST(RunRuleProgram, ReciprocalPairRule) {
  TestRules rules(R"yaml(
conditions:
  - {name: ST_UP, type: value, column: pmST, op: ">", limit: 1, scope: this lead}
  - {name: ST_DOWN, type: value, column: pmST, op: "<", limit: -1, scope: this lead}
  - {name: PAIR, type: compound, of: [ST_UP, ST_DOWN], scope: "pair V2, V3"}
statements:
  - {name: S, ru: "Утверждение", parts: [PAIR]}
)yaml");
  const int pair = rules.Num("PAIR");
  struct Case {
    double v2, v3;
    int truth;
  };
  const Case cases[] = {
      {2, 2, 1},    // the first sub-condition in both leads
      {0, 0, 0},    // in neither
      {2, -2, 1},   // in V2, the second in V3
      {2, 0, 0},    // in V2, the second fails in V3
      {-2, 2, 1},   // in V3, the second in V2
      {0, 2, 0},
  };
  for (const Case& c : cases) {
    testing::ResetRuleRunState();
    Glob().CurMeas = MeasBuilder().Set("pmST", "V2", c.v2).Set("pmST", "V3", c.v3);
    RunRuleProgram();
    EXPECT_EQ(Truth().Truth.Cond5[pair], c.truth) << c.v2 << " " << c.v3;
    const FoundLeadRow& f = Truth().FoundLeads5[pair];
    // Packs two found leads into one number: 809 is lead 8, V2, followed by lead 9, V3. Both are
    // recorded in this order whichever of them met the first sub-condition, and a failed pair
    // leaves zeros.
    EXPECT_EQ(f[1] * 100 + f[2], c.truth ? 809 : 0) << c.v2 << " " << c.v3;
  }
  // Changes the loaded record in place. V2 alone meets ST_UP, and lead 13, past the twelfth lead
  // V6, cannot complete the pair.
  Rules().CompoundConds[pair].EvalLeads[2] = 13;
  testing::ResetRuleRunState();
  Glob().CurMeas = MeasBuilder().Set("pmST", "V2", 2);
  RunRuleProgram();
  EXPECT_EQ(Truth().Truth.Cond5[pair], 0) << "a lead beyond V6";
}

TEST(RunRuleProgram, DumpsTheTruthInADebugBuildOutsideABatch) {
  TestRules rules(kProgramSource);
  testing::RuleFolder folder;
  const std::string usDir = Startup().USDir;
  Startup().USDir = folder.Dir().string();
  Truth().Truth.Cond2[rules.Num("HR_LOW")] = 1;
  SetProgram(Rules().StaticProgram, {rules.Num("C")});
  Glob().DebugBuild = true;
  // The batch run goes first: a dump made by the other run would already be in the folder and the
  // check for its absence would mean nothing.
  Glob().BatchMode = true;
  RunRuleProgram();
  EXPECT_FALSE(folder.Exists("uss.tmp")) << "not in a batch run";
  Glob().BatchMode = false;
  RunRuleProgram();
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(folder.File("uss.tmp"), bytes), 0);
  ASSERT_EQ(bytes.size(), RuleTruth::kSize);
  // The compounds start at byte 755 of the dump and count from 1, hence the - 1.
  EXPECT_EQ(bytes[755 + rules.Num("C") - 1], 1);
  Truth().DynamicsSelected = true;
  RunRuleProgram();
  EXPECT_TRUE(folder.Exists("usd.tmp"));
  Glob().DebugBuild = false;
  // Startup() is shared by the tests of the process, so the folder, which is about to be deleted,
  // must not stay in it.
  Startup().USDir = usDir;
}

}  // namespace
}  // namespace veltrum

// Conditions over the leads of their scope and compound conditions: the scope table, the stored lead
// counts and found leads, the combinations, the strong sub-condition, nesting (the overflow line,
// opposite leads) and the zone merging of the dynamics.
#include "interpretation/conclusion/compound_eval.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_program.h"
#include "interpretation/conclusion/rule_truth.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"
#include "tools/rules/lead_scope.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;
using testing::ZaklCapture;

// Builds the 1-based list that the rule records use. The unused places stay 0, which ends the
// list: {7, 8} becomes l[1] = 7, l[2] = 8, l[3] = 0.
RuleLeads LeadList(const std::vector<int>& leads) {
  RuleLeads l{};
  for (std::size_t i = 0; i < leads.size(); ++i) l[static_cast<int>(i) + 1] = static_cast<std::int16_t>(leads[i]);
  return l;
}

// Reads the engine's shared result of the latest evaluation, so it has to be called before another
// condition is evaluated.
std::vector<int> Found() {
  std::vector<int> f;
  for (int i = 1; i <= Engine().LastFoundCount; ++i) f.push_back(Engine().LastFoundLeads[i]);
  return f;
}

// Returns all three places, with 0 for the unused ones, so an expected row must be written with
// its zeros.
std::vector<int> Row(const FoundLeadRow& r) { return {r[1], r[2], r[3]}; }

// Passes scope, needed count and leads directly to EvalOverLeads; the scope in the rule source
// plays no part here. Each case gives the rows where ST is above the limit, the result, and the
// leads reported afterwards.
TEST(EvalOverLeads, ScopeTable) {
  TestRules rules(R"yaml(
conditions:
  - {name: ST_UP, type: value, column: pmST, op: ">", limit: 1, scope: all}
)yaml");
  struct Case {
    const char* what;
    int scope, need;
    std::vector<int> leads;
    // Rows that get an ST of 2.0, above the limit of 1; row 0 is the whole ECG and the others are
    // leads.
    std::vector<int> holdingRows;
    // 0 or 1 for the scopes that test one row or all leads; the counting scopes return the number
    // of leads that hold, or 0 when it is below need.
    int expected;
    std::vector<int> found;
  };
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The found leads are filled even when the result is 0. With scope 4 over 7, 8, 9 the walk stops
  // at the failing lead 8, so 7 is reported and 9 is not. With a counting scope the walk goes on:
  // five leads hold, the result is 5, and the first three are kept.
  const Case cases[] = {
      {"scope 0 reads row 0", 0, 0, {7}, {0}, 1, {0}},
      {"scope 0 ignores the list", 0, 0, {7}, {7}, 0, {0}},
      {"scope 1 at the top: row 0", 1, 0, {}, {0}, 1, {0}},
      {"scope 2: the first lead", 2, 0, {11, 12}, {11}, 1, {11}},
      {"scope 2: only the first lead", 2, 0, {11, 12}, {12}, 0, {11}},
      {"scope 2 with an empty list reads row 0", 2, 0, {}, {0}, 1, {0}},
      {"scope 3 with an empty list holds", 3, 0, {}, {}, 1, {}},
      {"scope 4: every lead, three reported", 4, 0, {7, 8, 9, 10}, {7, 8, 9, 10}, 1, {7, 8, 9}},
      {"scope 4: one lead fails", 4, 0, {7, 8, 9}, {7, 9}, 0, {7}},
      {"scope 5: the list ends at the first 0", 5, 0, {7, 0, 9}, {7}, 1, {7}},
      {"scope 6 with an empty list fails", 6, 0, {}, {}, 0, {}},
      {"scope 6: the number of leads", 6, 3, all, {2, 4, 7, 8, 9}, 5, {2, 4, 7}},
      {"scope 7: too few", 7, 3, all, {2, 4}, 0, {2, 4}},
      {"scope 9 outside a program as 6", 9, 2, {7, 8}, {7, 8}, 2, {7, 8}},
      {"scope 10 as 6", 10, 1, {3, 6}, {6}, 1, {6}},
      {"scope 11 never holds", 11, 0, {7}, {7}, 0, {}},
      {"scope -1 never holds", -1, 0, {7}, {0, 7}, 0, {}},
      {"a lead beyond V6 fails an all-leads scope", 4, 0, {7, 13}, {7}, 0, {7}},
      {"a lead beyond V6 never counts", 7, 1, {13, 7}, {7}, 1, {7}},
      {"scope 2 on a negative lead", 2, 0, {-3}, {0}, 0, {}},
  };
  for (const Case& c : cases) {
    // A new builder for each case, so rows set by the previous case do not hold again.
    MeasBuilder m;
    for (int row : c.holdingRows) m.Set("pmST", row == 0 ? "ecg" : rules::RuleLeadName(row), 2.0);
    Glob().CurMeas = m;
    // EvalOverLeads is given the type but no condition number; the condition must be selected
    // first.
    SelectCondition(2, rules.Num("ST_UP"));
    EXPECT_EQ(EvalOverLeads(2, c.scope, c.need, LeadList(c.leads)), c.expected) << c.what;
    EXPECT_EQ(Found(), c.found) << c.what;
  }
}

TEST(EvalOverLeads, StoresTheLeadCountAndThreeLeads) {
  TestRules rules(R"yaml(
conditions:
  - {name: ST_UP, type: value, column: pmST, op: ">", limit: 1, scope: at least 3 of all}
)yaml");
  // These are leads 2, 6, 8, 9 and 10: five hold where three are needed. The count is stored in
  // full, the found leads stop at the third.
  Glob().CurMeas = MeasBuilder().Set("pmST", "II, aVF, V2-V4", 2.0);
  const int k = rules.Num("ST_UP");
  EvalConditionOverLeads(2, k);
  EXPECT_EQ(Truth().Truth.Cond2[k], 5);
  EXPECT_EQ(Row(Truth().FoundLeads2[k]), (std::vector<int>{2, 6, 8}));
  // Two leads are below the three needed, so 0 is stored in place of the earlier 5 and not the
  // count of 2.
  Glob().CurMeas = MeasBuilder().Set("pmST", "II, aVF", 2.0);
  EvalConditionOverLeads(2, k);
  EXPECT_EQ(Truth().Truth.Cond2[k], 0);
}

// FACING nests OPP, which nests ST_UP over opposite leads, so one source covers three levels. A
// compound without combine is an AND. LOOP is harmless as written; two tests below redirect it to
// itself.
const char* kCompoundSource = R"yaml(
conditions:
  - {name: ST_UP, type: value, column: pmST, op: ">", limit: 1, scope: this lead}
  - {name: ST_COUNT, type: value, column: pmST, op: ">", limit: 1, scope: at least 2 of all}
  - {name: HR_LOW, type: value, column: pmHR, op: "<", limit: 40}
  - {name: HR_HIGH, type: value, column: pmHR, op: ">", limit: 100}
  - {name: ANY, type: compound, combine: or, of: [HR_LOW, HR_HIGH]}
  - {name: BOTH, type: compound, of: [HR_LOW, not HR_HIGH]}
  - {name: LOOP, type: compound, of: [HR_LOW], scope: this lead}
  - {name: STRONG, type: compound, combine: strong, of: [ST_COUNT, LOOP]}
  - {name: OPP, type: compound, of: [ST_UP], scope: at least 1 opposite}
  - {name: FACING, type: compound, of: [OPP], scope: "at least 1 of V1, V2"}
statements:
  - {name: S, ru: "Утверждение", parts: [ANY, BOTH, STRONG, FACING]}
)yaml";

// Evaluates a compound (type 5) directly in one lead, by default the whole ECG. This bypasses the
// scope in its record, so the lead passed here is the one that opposite leads are derived from.
int EvalNamed(const TestRules& rules, const char* name, int lead = 0) {
  SelectCondition(5, rules.Num(name));
  return EvalCompound(lead, 0);
}

TEST(EvalCompound, AndOrAndTheWinner) {
  TestRules rules(kCompoundSource);
  RuleTruth& t = Truth().Truth;
  const int any = rules.Num("ANY");
  // ANY has two members, so 4 cannot come from an evaluation and shows whether the winner was
  // written.
  Truth().CompoundWinner[any] = 4;
  EXPECT_EQ(EvalNamed(rules, "ANY"), 0);
  EXPECT_EQ(Truth().CompoundWinner[any], 4) << "an OR that fails leaves the winner alone";
  // The stored truth is set by hand: the compound reads its members' results from there and does
  // not evaluate the value conditions again.
  t.Cond2[rules.Num("HR_HIGH")] = 1;
  Truth().FoundLeads2[rules.Num("HR_HIGH")][1] = 8;
  EXPECT_EQ(EvalNamed(rules, "ANY"), 1);
  // The winner is the position in the list, not the condition number: HR_HIGH is the second member
  // of ANY.
  EXPECT_EQ(Truth().CompoundWinner[any], 2);
  EXPECT_EQ(Row(Truth().FoundLeads5[any]), (std::vector<int>{0, 0, 0})) << "the statics merge no leads";
  EXPECT_EQ(EvalNamed(rules, "BOTH"), 0) << "AND with a negated member that holds";
  t.Cond2[rules.Num("HR_HIGH")] = 0;
  t.Cond2[rules.Num("HR_LOW")] = 1;
  EXPECT_EQ(EvalNamed(rules, "BOTH"), 1);
  // HR_LOW now holds alone, so the winner moves to position 1.
  EXPECT_EQ(EvalNamed(rules, "ANY"), 1);
  EXPECT_EQ(Truth().CompoundWinner[any], 1);
}

TEST(EvalCompound, SubConditionTypes) {
  TestRules rules(kCompoundSource);
  const int both = rules.Num("BOTH");
  CompoundCondRec& r = Rules().CompoundConds[both];
  // Type 0 ends the member list; with one member left the AND shows that member's truth alone.
  r.SubNot[2] = 0, r.SubTypes[2] = 0;  // one member only
  RuleTruth& t = Truth().Truth;
  // Each type has its own truth array. The 2 in Cond6 checks that a count is reduced to 1, and the
  // two levels lie on either side of the bound for type 7.
  t.Cond4[3] = 1, t.Cond6[4] = 2, t.Cond10[5] = 1, t.Levels[6] = 1, t.Levels[7] = 2;
  struct Case {
    int type, num, expected;
  };
  // For type 7 a statement at level 1 does not count as holding, one at level 2 does. Types 8 and
  // 11 give 0 as members.
  const Case cases[] = {{4, 3, 1}, {4, 2, 0}, {6, 4, 1}, {10, 5, 1}, {7, 6, 0}, {7, 7, 1}, {8, 1, 0}, {11, 1, 0}};
  for (const Case& c : cases) {
    r.SubTypes[1] = static_cast<std::int16_t>(c.type), r.SubNums[1] = static_cast<std::int16_t>(c.num);
    EXPECT_EQ(EvalNamed(rules, "BOTH"), c.expected) << "type " << c.type << " number " << c.num;
  }
}

TEST(EvalCompound, StrongSubConditionPassesItsCountThrough) {
  TestRules rules(kCompoundSource);
  // LOOP is made to contain itself, so evaluating it would write the overflow line. An empty
  // capture therefore proves that the strong member alone decided the result.
  CompoundCondRec& loop = Rules().CompoundConds[rules.Num("LOOP")];
  loop.SubTypes[1] = 5, loop.SubNums[1] = static_cast<std::int16_t>(rules.Num("LOOP"));  // would overflow
  Truth().Truth.Cond2[rules.Num("ST_COUNT")] = 5;
  ZaklCapture zakl;
  EXPECT_EQ(EvalNamed(rules, "STRONG"), 5);
  EXPECT_EQ(zakl.Text(), "") << "the weak sub-condition is not evaluated";
  SelectCondition(5, rules.Num("STRONG"));
  EXPECT_EQ(EvalOverLeads(5, 6, 1, LeadList({1, 2, 3})), 0) << "a count above 1 is no lead that holds";
  // Scope 3 accepts a value other than 0, so the same 5 that the counting scope rejects holds
  // here.
  EXPECT_EQ(EvalOverLeads(5, 3, 0, LeadList({1, 2, 3})), 1);
}

// The recursion has to end at the depth limit with one line, not one per level on the way back,
// and must leave the engine usable for the next entry.
TEST(EvalCompound, SelfReferenceWritesTheOverflowLineAndTheWalkGoesOn) {
  // Combine 1 is AND, which starts at 1; combine 2 is OR, which starts at 0. The start value of
  // the innermost level travels up through the identical outer levels.
  for (const int combine : {1, 2}) {
    TestRules rules(kCompoundSource);
    const int loop = rules.Num("LOOP");
    CompoundCondRec& r = Rules().CompoundConds[loop];
    r.SubTypes[1] = 5, r.SubNums[1] = static_cast<std::int16_t>(loop), r.Combine = static_cast<std::int16_t>(combine);
    RuleProgramRec& p = Rules().StaticProgram;
    p.Entries.Fill(0);
    // A negative entry sets the type for the numbers that follow, here 5 for compounds; the 0 from
    // Fill ends the program. BOTH needs no header of its own.
    p.Entries[1] = -5, p.Entries[2] = static_cast<std::int16_t>(loop);
    p.Entries[3] = static_cast<std::int16_t>(rules.Num("BOTH"));
    Truth().Truth.Cond2[rules.Num("HR_LOW")] = 1;
    ZaklCapture zakl;
    RunRuleProgram();
    EXPECT_EQ(zakl.Lines(), std::vector<std::string>{CompoundOverflowLine()});
    EXPECT_EQ(Truth().Truth.Cond5[loop], combine == 1 ? 1 : 0) << "the innermost keeps the start value of its combine";
    EXPECT_EQ(Truth().Truth.Cond5[rules.Num("BOTH")], 1) << "the next entry is evaluated";
    // A depth left above 0 would shorten the nesting allowed to later compounds.
    EXPECT_EQ(Engine().CompoundDepth, 0);
  }
}

TEST(EvalCompound, OppositeLeadsOfTheCompoundsLead) {
  TestRules rules(kCompoundSource);
  // A reference into the live rule base, so EvalLeads shows what the latest evaluation wrote into
  // the record.
  const CompoundCondRec& opp = Rules().CompoundConds[rules.Num("OPP")];
  // Row 0 also holds an ST above the limit, so the 0 for the whole ECG comes from the missing
  // opposite leads and not from a missing measurement.
  Glob().CurMeas = MeasBuilder().Set("pmST", "aVF", 2.0).Set("pmST", "ecg", 2.0);
  EXPECT_EQ(EvalNamed(rules, "FACING", 0), 0) << "the whole ECG has no opposite leads";
  EXPECT_EQ(opp.EvalLeads, RuleLeads{}) << "the list is cleared";
  EXPECT_EQ(EvalNamed(rules, "FACING", 1), 1) << "III and aVF face lead I";
  EXPECT_EQ(opp.EvalLeads, LeadList({3, 6}));
  EXPECT_EQ(EvalNamed(rules, "FACING", 2), 0) << "lead II faces none";
  EXPECT_EQ(EvalNamed(rules, "FACING", 11), 0);
  EXPECT_EQ(Engine().CompoundDepth, 0);
}

TEST(EvalCompound, OppositeLeadsKeepTheLeadsFoundOverTheOuterScope) {
  TestRules rules(kCompoundSource);
  Glob().CurMeas = MeasBuilder().Set("pmST", "III", 2.0);  // III faces V1 and V2
  RuleProgramRec& p = Rules().StaticProgram;
  p.Entries.Fill(0);
  p.Entries[1] = -5, p.Entries[2] = static_cast<std::int16_t>(rules.Num("FACING"));
  RunRuleProgram();
  const int facing = rules.Num("FACING");
  EXPECT_EQ(Truth().Truth.Cond5[facing], 2);
  // Leads 7 and 8 are V1 and V2 of the outer scope. Lead 3, found by the walk inside OPP, must not
  // replace them.
  EXPECT_EQ(Row(Truth().FoundLeads5[facing]), (std::vector<int>{7, 8, 0}));
}

TEST(EvalCompound, DynamicsMergesTheFoundLeadsOfAWholeEcgCompound) {
  TestRules rules(R"yaml(
conditions:
  - {name: FALL_A, type: change, a: pmST, op: "<", limit: 1, scope: "at least 1 of V1, V2"}
  - {name: FALL_B, type: change, a: pmST, op: "<", limit: 1, scope: "at least 1 of V2, V3"}
  - {name: FALL, type: compound, set: dynamics, of: [FALL_A, FALL_B]}
  - {name: FALL_NOT, type: compound, set: dynamics, of: [FALL_A, not FALL_C]}
  - {name: FALL_C, type: change, a: pmST, op: "<", limit: 1, scope: at least 1 of V5}
statements:
  - {name: S, ru: "Снижение ST", mark: dynamics, parts: [FALL, FALL_NOT]}
)yaml");
  // Leads 8 and 9 have an earlier ST of 2.0. FALL_A then finds lead 8, and FALL_B finds 8 and 9.
  Glob().PrevMeas = MeasBuilder().Set("pmST", "V2, V3", 2.0);
  ResetDynamicTruth();
  // The compounds take the truth and the leads of their members from the stored results, so the
  // change conditions are evaluated before the program runs.
  for (const char* name : {"FALL_A", "FALL_B", "FALL_C"}) EvalConditionOverLeads(9, rules.Num(name));
  ASSERT_EQ(Row(Truth().FoundLeads9[rules.Num("FALL_B")]), (std::vector<int>{8, 9, 0}));
  RunRuleProgram();
  EXPECT_EQ(Truth().Truth.Cond5[rules.Num("FALL")], 1);
  // The union of {8} and {8, 9}: a lead found by both members is entered once.
  EXPECT_EQ(Row(Truth().FoundLeads5[rules.Num("FALL")]), (std::vector<int>{8, 9, 0}));
  EXPECT_EQ(Row(Truth().FoundLeads5[rules.Num("FALL_NOT")]), (std::vector<int>{8, 0, 0}))
      << "a negated member brings no leads";
}

}  // namespace
}  // namespace veltrum

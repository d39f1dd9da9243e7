// Single conditions: the operators, the forms of the column conditions, the coded findings, the R'
// rule of the lead pairs, the noise allowance of the changes and the count conditions.
#include "interpretation/conclusion/condition_engine.h"

#include <gtest/gtest.h>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;

// Operators 1 to 5 act as <, <=, >, >= and again >=, with the value compared against the sum 1.5 +
// 0.5. The values 1.99, 2.0 and 2.01 sit around that bound, so a margin left out or a strict sign
// exchanged for a loose one flips a row. Codes 0, 6 and -1 must give false on both sides of the
// bound.
TEST(CompareByOperator, OperatorsAgainstLimitPlusMargin) {
  struct Case {
    int op;
    double value;
    bool expected;
  };
  // Limit 1.5 and margin 0.5: the bound is 2.
  const Case cases[] = {
      {1, 1.99, true}, {1, 2.0, false},  {2, 2.0, true},  {2, 2.01, false}, {3, 2.0, false},
      {3, 2.01, true}, {4, 2.0, true},   {4, 1.99, false}, {5, 2.0, true},  {5, 1.99, false},
      {0, 2.0, false}, {0, -9.0, false}, {6, 2.0, false}, {6, 9.0, false},  {-1, 2.0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareByOperator(c.op, c.value, 1.5, 0.5), c.expected) << "op " << c.op << " value " << c.value;
}

// Writes one record straight into the rule base instead of loading a rule source, so a test can
// also use form and operator codes outside the normal range.
class ColumnForms : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetRuleRunState(); }
  // The rule base is global, so condition 1 would still be there for the tests that run after this
  // fixture.
  void TearDown() override { Rules().ColumnConds.Count = 0; }
  // Condition 1 of type 3 on columns pmR (A) and pmS (B) of lead V1.
  bool Eval(int form, int op, double limit, double a, double b, double margin = 0, int ecg = 1) {
    ColumnCondRec r;
    r.Num = 1, r.Ecg = static_cast<std::int16_t>(ecg), r.ColumnA = pmR, r.ColumnB = pmS;
    r.Form = static_cast<std::int16_t>(form), r.Op = static_cast<std::int16_t>(op);
    r.Limit = limit, r.Margin = margin, r.Scope = 4;
    // The condition tables count from 1. The slot and Count have to agree, since the evaluation
    // finds the record by its number.
    Rules().ColumnConds[1] = r;
    Rules().ColumnConds.Count = 1;
    (ecg < 15 ? Glob().CurMeas : Glob().PrevMeas) = MeasBuilder().Set("pmR", "V1", a).Set("pmS", "V1", b);
    // EvalCond3 is given only the lead, so the condition has to be selected first. Lead 7 is V1,
    // the lead filled above.
    SelectCondition(3, 1);
    return EvalCond3(7);
  }
};

// Forms 1 and 3 compare a difference or a sum with the limit. Forms 2 and 4 use the limit as a
// divisor or a factor of B and compare the result with 0: 5 - 6 / 2 = 2 holds for form 2, and 5 -
// 2 * 3 = -1 fails for form 4.
TEST_F(ColumnForms, EveryForm) {
  struct Case {
    const char* what;
    int form, op;
    double limit, a, b;
    bool expected;
  };
  // With operators 1 and 2 form 1 turns the difference round. For A 4.5, B 5 and limit 1 the value
  // B - A is 0.5 and the condition fails, although A - B = -0.5 does lie below 1. Operator 5 takes
  // the distance either way: 3 and 5 are 2 apart, enough for 1.5 but not for 2.5.
  const Case cases[] = {
      {"difference above", 1, 3, 1, 5, 3, true},
      {"difference not above", 1, 3, 2, 5, 3, false},
      {"A below B by more than the limit: B - A", 1, 1, 1, 3, 5, true},
      {"A below B by less: not A - B < limit", 1, 1, 1, 4.5, 5, false},
      {"op 2 as B - A >= limit", 1, 2, 1, 4, 5, true},
      {"op 2, B - A short of the limit", 1, 2, 1, 4.5, 5, false},
      {"op 5 an absolute difference", 1, 5, 1.5, 3, 5, true},
      {"op 5 both ways", 1, 5, 1.5, 5, 3, true},
      {"op 5 short", 1, 5, 2.5, 5, 3, false},
      {"ratio A - B / L above 0", 2, 3, 2, 5, 6, true},
      {"ratio below", 2, 3, 2, 2, 6, false},
      {"ratio with limit 0 never holds", 2, 1, 0, 5, 6, false},
      {"ratio with limit 0, op 3", 2, 3, 0, 5, 6, false},
      {"sum", 3, 4, 8, 5, 3, true},
      {"sum short", 3, 3, 8, 5, 3, false},
      {"weighted A - L * B above 0", 4, 3, 2, 5, 2, true},
      {"weighted below", 4, 3, 2, 5, 3, false},
      {"form 0 compares 0 with the limit", 0, 4, 0, 5, 3, true},
      {"form 5 compares 0", 5, 3, 0, 5, 3, false},
      {"operator 6 never holds", 1, 6, 0, 5, 3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.form, c.op, c.limit, c.a, c.b), c.expected) << c.what;
}

TEST_F(ColumnForms, MarginAndTheEarlierEcg) {
  EXPECT_FALSE(Eval(3, 3, 7, 5, 3, 1));  // 8 > 7 + 1 fails
  EXPECT_TRUE(Eval(3, 3, 7, 5, 3.5, 1));
  // The current ECG gets the columns the other way round from the earlier one: 3 - 5 = -2 here
  // against 5 - 3 = 2 there. With limit 1 the result therefore tells which ECG was read.
  Glob().CurMeas = MeasBuilder().Set("pmR", "V1", 3).Set("pmS", "V1", 5);
  EXPECT_TRUE(Eval(1, 3, 1, 5, 3, 0, 15)) << "Ecg 15 reads the earlier ECG";
  // Condition 1 is still selected, and the evaluation reads the record in the rule base, so the
  // change takes effect without selecting again.
  Rules().ColumnConds[1].Ecg = 14;
  EXPECT_FALSE(EvalCond3(7)) << "Ecg 14 the current one";
}

// Shared by the three feature tests. The T shape conditions have a scope and depend on the lead,
// while the diagnosis and rhythm conditions look at findings of the whole ECG.
const char* kFeatureSource = R"yaml(
conditions:
  - {name: NOT_NEG_T, type: feature, feature: tpTShape, values: [3, 4], relation: not, scope: V1}
  - {name: T_FLAT, type: feature, feature: tpTShape, values: [7], scope: V1}
  - {name: T_POS, type: feature, feature: tpTShape, values: [2], relation: or, scope: V1}
  - {name: DX, type: feature, feature: ftDiagnosis1, values: [12]}
  - {name: DX_EARLIER, type: feature, feature: ftDiagnosis2, values: [12], ecg: earlier}
  - {name: AF, type: feature, feature: ftRhythm, values: [9]}
)yaml";

TEST(FeatureCondition, RelationsAndCodes) {
  TestRules rules(kFeatureSource);
  // The number of a condition depends on the loaded source, so it is looked up by name and
  // selected before each evaluation.
  auto eval = [&rules](const char* name, int lead) {
    SelectCondition(1, rules.Num(name));
    return EvalCond1(lead);
  };
  // Leads 7, 8 and 1 in the calls below are V1, V2 and I, with the shape codes 2, 3 and 1.
  Glob().CurMeas = MeasBuilder().Set("tpTShape", "V1", 2).Set("tpTShape", "V2", 3).Set("tpTShape", "I", 1);
  EXPECT_TRUE(eval("NOT_NEG_T", 7)) << "relation 2, no value matches";
  EXPECT_FALSE(eval("NOT_NEG_T", 8)) << "relation 2, a value matches";
  EXPECT_TRUE(eval("T_POS", 7)) << "relation 3 as relation 1";
  EXPECT_FALSE(eval("T_POS", 8));
  EXPECT_TRUE(eval("T_FLAT", 1)) << "a listed 7 of the T shape matches code 1";
  EXPECT_FALSE(eval("T_FLAT", 7));
  EXPECT_TRUE(eval("T_FLAT", 0)) << "lead 0 reads the shape codes of lead I";
  Glob().CurMeas = MeasBuilder(Glob().CurMeas).Set("tpTShape", "V1", 7);
  EXPECT_TRUE(eval("T_FLAT", 7)) << "7 matches itself";
}

// The list is edited in place to 3, 0, 2. The shape code 2 of V1 stands behind the 0 and is not
// reached. Once the 0 becomes a 2, the same lead matches.
TEST(FeatureCondition, ValuesEndAtTheFirstNonPositive) {
  TestRules rules(kFeatureSource);
  FeatureCondRec& r = Rules().FeatureConds[rules.Num("NOT_NEG_T")];
  // The source gives this condition the negated relation. With relation 1 a true result means that
  // a listed value was found.
  r.Relation = 1;
  r.Values[1] = 3, r.Values[2] = 0, r.Values[3] = 2;
  Glob().CurMeas = MeasBuilder().Set("tpTShape", "V1", 2);
  SelectCondition(1, rules.Num("NOT_NEG_T"));
  EXPECT_FALSE(EvalCond1(7));
  r.Values[2] = 2;
  EXPECT_TRUE(EvalCond1(7));
}

TEST(FeatureCondition, FindingsAndDiagnosisCodes) {
  TestRules rules(kFeatureSource);
  auto eval = [&rules](const char* name, int lead) {
    SelectCondition(1, rules.Num(name));
    return EvalCond1(lead);
  };
  Glob().CurMeas = MeasBuilder().Set("ftRhythm", 9);
  // A rhythm finding belongs to the ECG as a whole, so the lead passed in must not change the
  // answer, lead 0 included.
  for (int lead = 0; lead <= 12; ++lead) EXPECT_TRUE(eval("AF", lead)) << "the same finding in lead " << lead;
  EXPECT_FALSE(eval("DX", 0));
  // DX names ftDiagnosis1, yet the code is set only in ftDiagnosis2.
  Glob().CurMeas = MeasBuilder().Set("ftDiagnosis2", 12);
  EXPECT_TRUE(eval("DX", 0)) << "feature 19 matches either diagnosis field";
  // An empty record removes both diagnosis codes of the ECG, so only the carried code can make DX
  // hold.
  Glob().CurMeas = TMeasRec{};
  Glob().CmpDgnCode2 = 12;
  EXPECT_TRUE(eval("DX", 0)) << "a code carried from the compared examination";
  EXPECT_FALSE(eval("DX_EARLIER", 0)) << "the earlier ECG has only its own codes";
  // The mirror of the case above: DX_EARLIER names ftDiagnosis2 and finds the code in ftDiagnosis1
  // of the earlier ECG.
  Glob().PrevMeas = MeasBuilder().Set("ftDiagnosis1", 12);
  EXPECT_TRUE(eval("DX_EARLIER", 0));
}

// With a Q above 1 mm and a second R of 0.5 mm, the pmR1 value of that lead is taken as 0. The
// plain pair 8 - 3 = 5 exceeds 2, but with V1 zeroed it becomes 0 - 3 = -3. The same rule is
// checked on each side of the pair.
TEST(LeadPairCondition, FirstROfARowWithQAndSmallSecondR) {
  TestRules rules(R"yaml(
conditions:
  - {name: R1_GAP, type: lead_pair, a: pmR1, lead_a: V1, b: pmR1, lead_b: V2, op: ">", limit: 2}
  - {name: R_GAP, type: lead_pair, a: pmR, lead_a: V1, b: pmR, lead_b: V2, op: ">", limit: 2}
)yaml");
  const MeasBuilder base =
      MeasBuilder().Set("pmR1", "V1", 8).Set("pmR1", "V2", 3).Set("pmR", "V1", 8).Set("pmR", "V2", 3);
  // Both leads are part of the record, so EvalCond4 takes no lead.
  auto eval = [&rules](const char* name) {
    SelectCondition(4, rules.Num(name));
    return EvalCond4();
  };
  Glob().CurMeas = base;
  EXPECT_TRUE(eval("R1_GAP"));
  // Each case is built from base again, so the Q and second R of one case do not carry over into
  // the next.
  Glob().CurMeas = MeasBuilder(base).Set("pmQ", "V1", 1.5).Set("pmR2", "V1", 0.5);
  EXPECT_FALSE(eval("R1_GAP")) << "R' of V1 counts as 0";
  EXPECT_TRUE(eval("R_GAP")) << "only the R' columns";
  Glob().CurMeas = MeasBuilder(base).Set("pmQ", "V1", 1.0).Set("pmR2", "V1", 0.5);
  EXPECT_TRUE(eval("R1_GAP")) << "a Q of exactly 1 mm keeps R'";
  // Without the rule the pair would give 8 - 7 = 1 and fail, so a true result proves that V2 was
  // zeroed.
  Glob().CurMeas = MeasBuilder(base).Set("pmQ", "V2", 1.5).Set("pmR2", "V2", 0.5).Set("pmR1", "V2", 7);
  EXPECT_TRUE(eval("R1_GAP")) << "R' of V2 counts as 0: 8 - 0 > 2";
}

// The change between the two ECGs must exceed the limit after the noise is taken off. The amounts
// 0.2 and 0.8 show that the larger reading counts, whichever ECG it comes from.
TEST(ChangeCondition, NoiseAllowanceOfBothEcgs) {
  TestRules rules(R"yaml(
conditions:
  - {name: ST_DROP, type: change, a: pmST, op: "<", limit: 1, scope: V2}
  - {name: R_DROP, type: change, a: pmR, op: "<", limit: 1, scope: V2}
  - {name: HR_UP, type: change, a: pmHR, b: pmHR, op: ">", limit: 10}
)yaml");
  auto eval = [&rules](const char* name, int lead) {
    SelectCondition(9, rules.Num(name));
    return EvalCond9(lead);
  };
  // ST 1.5 mm lower than in the earlier ECG.
  Glob().PrevMeas = MeasBuilder().Set("pmST", "V2", 0.5).Set("pmAFib", "V2", 0.2).Set("pmR", "V2", 9);
  Glob().CurMeas = MeasBuilder().Set("pmST", "V2", -1.0).Set("pmAFib", "V2", 0.8).Set("pmR", "V2", 7.5);
  EXPECT_FALSE(eval("ST_DROP", 8)) << "1.5 - 0.8 is not above 1";
  Glob().CurMeas = MeasBuilder(Glob().CurMeas).Set("pmAFib", "V2", 0.3);
  EXPECT_TRUE(eval("ST_DROP", 8)) << "1.5 - 0.3 is above 1";
  EXPECT_TRUE(eval("R_DROP", 8));
  // R fell by 1.5, from 9 to 7.5. Taking off the tremor of 0.6 leaves at most 0.9, below the limit
  // of 1, while the ST change keeps its 1.2.
  Glob().PrevMeas = MeasBuilder(Glob().PrevMeas).Set("pmTremor", "V2", 0.6);
  EXPECT_FALSE(eval("R_DROP", 8)) << "the QRS amplitudes also allow for the tremor";
  EXPECT_TRUE(eval("ST_DROP", 8)) << "ST does not";
  // The rate rises by 15 against a limit of 10. The value of 30 in pmAFib would wipe that out if
  // it were taken off.
  Glob().PrevMeas = MeasBuilder().Set("pmHR", 60).Set("pmAFib", 30);
  Glob().CurMeas = MeasBuilder().Set("pmHR", 75);
  EXPECT_TRUE(eval("HR_UP", 0)) << "no allowance for the rate";
}

TEST(CountCondition, AtLeastNeedCountMembersHold) {
  TestRules rules(R"yaml(
conditions:
  - {name: A, type: value, column: pmHR, op: "<", limit: 40}
  - {name: B, type: value, column: pmHR, op: ">", limit: 90}
  - {name: CA, type: compound, of: [A]}
  - {name: K, type: count, need: 2, of: [A, B, S]}
  - {name: K0, type: count, need: 1, of: [B]}
statements:
  - {name: S, ru: "Утверждение", parts: [CA]}
)yaml");
  // The truth bytes and levels are set by hand, so each member can be switched without
  // measurements. A and B are value conditions and use Cond2, while a statement is judged by its
  // entry in Levels.
  RuleTruth& t = Truth().Truth;
  auto eval = [&rules](const char* name) {
    SelectCondition(6, rules.Num(name));
    return EvalCond6();
  };
  t.Cond2[rules.Num("A")] = 1;
  EXPECT_FALSE(eval("K"));
  t.Levels[rules.Num("S")] = 1;
  EXPECT_FALSE(eval("K")) << "a statement counts from level 2";
  t.Levels[rules.Num("S")] = 2;
  EXPECT_TRUE(eval("K"));
  EXPECT_FALSE(eval("K0"));
  // Edited after loading to try a need of 0. B stays false throughout, so the result comes from
  // the need alone.
  Rules().CountConds[rules.Num("K0")].NeedCount = 0;
  EXPECT_TRUE(eval("K0")) << "need 0: holds after the first member, which does not hold";
  CountCondRec& k = Rules().CountConds[rules.Num("K")];
  k.Types[1] = 8;  // never holds
  // The member A is lost with its type, and S alone gives one of the two needed.
  EXPECT_FALSE(eval("K"));
  k.Types[1] = 0;  // skipped; the members behind it still count
  // A comes back in slot 4, behind the three members from the source. Together with S it makes
  // two, which shows that a type of 0 does not end the list.
  k.Types[4] = 2, k.Nums[4] = static_cast<std::int16_t>(rules.Num("A"));
  EXPECT_TRUE(eval("K"));
}

}  // namespace
}  // namespace veltrum

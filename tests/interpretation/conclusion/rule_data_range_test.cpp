// Numbers in rule records that lie outside their tables (the rule files are outside input): every
// condition that names one does not hold, and nothing outside a table is read. The checked arrays trap
// any read outside in the sanitizer build.
#include <gtest/gtest.h>

#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/compound_eval.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_program.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"
#include "interpretation/conclusion/statement_phrase.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;

// One condition of each single type, with limits that the sound data clears: the change condition
// sees equal measurements, and 0 > -100 holds. F has the relation "not", so sex 2 passes against
// the listed 1. C and K both rest on V alone, and S on C and K.
const char* kRangeSource = R"yaml(
conditions:
  - {name: F, type: feature, feature: ftSex, values: [1], relation: not}
  - {name: V, type: value, column: pmHR, op: ">", limit: 0}
  - {name: COL, type: column, a: pmR, b: pmS, op: ">", limit: -100, scope: this lead}
  - {name: LP, type: lead_pair, a: pmR, lead_a: V1, b: pmS, lead_b: V2, op: ">", limit: -100}
  - {name: CH, type: change, a: pmR, op: ">", limit: -100, scope: this lead}
  - {name: C, type: compound, of: [V]}
  - {name: K, type: count, need: 1, of: [V]}
statements:
  - {name: S, ru: "Утверждение", parts: [C, K]}
texts:
  - {name: T, side1: {ru: "текст", when: [V]}}
)yaml";

// Values that make every condition hold where its numbers are sound.
void SoundMeasurements() {
  Glob().CurMeas = MeasBuilder().Set("pmHR", 70).Set("ftSex", 2);
  Glob().PrevMeas = Glob().CurMeas;
}

TEST(RuleDataRange, SingleConditions) {
  TestRules rules(kRangeSource);
  SoundMeasurements();
  // SelectCondition makes record k current and the evaluator then works on it, so it has to come
  // first. Type 4 takes no lead, because its record names both.
  auto holds = [](int type, int k, int lead) {
    SelectCondition(type, k);
    switch (type) {
      case 1: return EvalCond1(lead);
      case 2: return EvalCond2(lead);
      case 3: return EvalCond3(lead);
      case 4: return EvalCond4();
      default: return EvalCond9(lead);
    }
  };
  const int f = rules.Num("F"), v = rules.Num("V"), col = rules.Num("COL"), lp = rules.Num("LP"), ch = rules.Num("CH");
  // Without this baseline the checks below would prove nothing, since a condition that never held
  // would also give false.
  ASSERT_TRUE(holds(1, f, 0) && holds(2, v, 0) && holds(3, col, 7) && holds(4, lp, 0) && holds(9, ch, 7));
  for (const int lead : {-1, 13, 300}) {
    EXPECT_FALSE(holds(1, f, lead)) << lead;
    EXPECT_FALSE(holds(2, v, lead)) << lead;
    EXPECT_FALSE(holds(3, col, lead)) << lead;
    EXPECT_FALSE(holds(9, ch, lead)) << lead;
  }
  for (const int k : {0, -1, 201, 32767}) {
    EXPECT_FALSE(holds(1, k, 0)) << k;
    EXPECT_FALSE(holds(2, k, 0)) << k;
    EXPECT_FALSE(holds(3, k, 7)) << k;
    EXPECT_FALSE(holds(4, k, 0)) << k;
    EXPECT_FALSE(holds(9, k, 7)) << k;
  }
  // With the relation "not" a bad feature is the delicate case: taken as a value that differs from
  // 1, it would make the condition hold. The range has to decide before the relation does.
  for (const int feature : {0, -3, 50}) {
    Rules().FeatureConds[f].Feature = static_cast<std::int16_t>(feature);
    EXPECT_FALSE(holds(1, f, 0)) << "feature " << feature << " with relation 2";
  }
  for (const int column : {0, 45, -1}) {
    Rules().ValueConds[v].Column = static_cast<std::int16_t>(column);
    Rules().ColumnConds[col].ColumnB = static_cast<std::int16_t>(column);
    Rules().LeadPairConds[lp].ColumnA = static_cast<std::int16_t>(column);
    // CH is written without a column b, so 0 is replaced by -2 here to keep the number out of
    // range.
    Rules().DynamicsConds[ch].ColumnB = static_cast<std::int16_t>(column == 0 ? -2 : column);
    EXPECT_FALSE(holds(2, v, 0)) << column;
    EXPECT_FALSE(holds(3, col, 7)) << column;
    EXPECT_FALSE(holds(4, lp, 0)) << column;
    EXPECT_FALSE(holds(9, ch, 7)) << column;
  }
  // ColumnA is made sound again, so that the lead row is the only bad number left in LP.
  Rules().LeadPairConds[lp].ColumnA = pmR;
  for (const int row : {-1, 13}) {
    Rules().LeadPairConds[lp].LeadB = static_cast<std::int16_t>(row);
    EXPECT_FALSE(holds(4, lp, 0)) << row;
  }
  SelectCondition(11, 1);
  SelectCondition(-1, 1);
  EXPECT_FALSE(ConditionHolds(8, 1));
  EXPECT_FALSE(ConditionHolds(11, 1));
  // 116 is one past the 115 statements.
  EXPECT_FALSE(ConditionHolds(7, 116));
  EXPECT_FALSE(ConditionHolds(5, 901));
}

TEST(RuleDataRange, CompoundsCountsAndPrograms) {
  TestRules rules(kRangeSource);
  SoundMeasurements();
  const int c = rules.Num("C"), k = rules.Num("K");
  Truth().Truth.Cond2[rules.Num("V")] = 1;
  CompoundCondRec& r = Rules().CompoundConds[c];
  for (int type = 1; type <= 11; ++type)
    for (const int num : {0, -5, 901, 32767}) {
      r.SubTypes[1] = static_cast<std::int16_t>(type), r.SubNums[1] = static_cast<std::int16_t>(num);
      SelectCondition(5, c);
      EXPECT_EQ(EvalCompound(0, 0), 0) << "type " << type << " number " << num;
      EXPECT_EQ(EvalCompound(13, 0), 0);
    }
  SelectCondition(5, c);
  EXPECT_EQ(EvalCompound(0, 6), 0);
  EXPECT_EQ(EvalCompound(0, -1), 0);
  SelectCondition(5, 0);
  EXPECT_EQ(EvalCompound(0, 0), 0);
  CountCondRec& count = Rules().CountConds[k];
  // K needs one of its parts to hold. Value condition 361 and type 12 both name nothing, so the
  // count stays at 0, below the need of 1.
  count.Types[1] = 2, count.Nums[1] = 361;
  count.Types[2] = 12, count.Nums[2] = 1;
  SelectCondition(6, k);
  EXPECT_FALSE(EvalCond6());
  for (const int scope : {11, 12, -1, 32767}) {
    r.Scope = static_cast<std::int16_t>(scope);
    // The part points at V again, which holds for a pmHR of 70, so only the scope can keep C at 0.
    r.SubTypes[1] = 2, r.SubNums[1] = static_cast<std::int16_t>(rules.Num("V"));
    RunRuleProgram();
    EXPECT_EQ(Truth().Truth.Cond5[c], 0) << "scope " << scope;
  }
  r.Scope = 10;
  r.NeedCount = 1;
  SelectCondition(5, c);
  EXPECT_EQ(EvalOverLeads(5, 10, 1, r.EvalLeads), 0) << "scope 10 at the top: the list is empty";
  RuleLeads bad{};
  // The three leads named here all lie outside the rows; each must be passed over and not counted
  // as found.
  bad[1] = 13, bad[2] = -1, bad[3] = 32767;
  EXPECT_EQ(EvalOverLeads(5, 2, 1, bad), 0);
  EXPECT_EQ(EvalOverLeads(5, 4, 1, bad), 0);
  EXPECT_EQ(Engine().LastFoundCount, 0);
}

TEST(RuleDataRange, StatementsTextsAndLinks) {
  TestRules rules(kRangeSource);
  SoundMeasurements();
  const int s = rules.Num("S");
  RuleTruth& t = Truth().Truth;
  t.Cond5[rules.Num("C")] = 1;
  StatementRec& st = Rules().Statements[s];
  // C is true, so its part would hold in a sound zone. Level 0 comes from the zone number alone:
  // with zone 0 the same part counts further down.
  for (const int zone : {8, -1, 300}) {
    st.PartZones[1] = static_cast<std::int16_t>(zone);
    st.PartZones[2] = static_cast<std::int16_t>(zone);
    EvaluateStatement(s);
    EXPECT_EQ(t.Levels[s], 0) << "a part of zone " << zone << " never holds";
  }
  st.PartZones[1] = st.PartZones[2] = 0;
  // Part 1 names statement 116 and fails; part 2 names C and holds. The exceptions of part 2 and
  // the exclusions of S name numbers outside their tables, so none of them holds or takes the
  // statement away. References 41 and 255 lie beyond the 40 records of their table. Part 2 alone
  // therefore gives level 4.
  st.PartTypes[1] = 7, st.PartNums[1] = 116;
  st.PartTypes[2] = 5, st.PartNums[2] = static_cast<std::int16_t>(rules.Num("C"));
  st.PartExcTypes[2][1] = 7, st.PartExcNums[2][1] = 0;
  st.PartExcTypes[2][2] = 2, st.PartExcNums[2][2] = 361;
  st.ExclTypes[1] = 7, st.ExclNums[1] = 116;
  st.ExclTypes[2] = 9, st.ExclNums[2] = -4;
  st.AttachedRefs[1] = 41, st.AttachedRefs[2] = 255;
  EvaluateStatement(s);
  EXPECT_EQ(t.Levels[s], 4);
  // Links are tried with the bad number on either side, and S must come out with its level
  // unchanged.
  for (const int n : {0, -1, 116, 32767}) {
    EvaluateStatement(n);
    LinkStatements(n, s, 0);
    LinkStatements(s, n, 0);
    EXPECT_FALSE(CheckStatementRefs(n, 1));
  }
  EXPECT_EQ(t.Levels[s], 4);
  testing::ZaklCapture zakl;
  WriteStatementText(41);
  WriteDiagnosisPhrase(s);
  WriteDiagnosisPhrase(0);
  // The whole capture is compared, so a stray line from text 41 or statement 0 would show; only S
  // contributes a text.
  EXPECT_EQ(zakl.Lines(), (std::vector<std::string>{"1", Ansi("-Утверждение"), "0"}));
}

}  // namespace
}  // namespace veltrum

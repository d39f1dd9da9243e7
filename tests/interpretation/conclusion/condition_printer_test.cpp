// The condition explanations byte for byte (code page 1251): the text pieces, every condition type,
// compounds by name, by their winner and by their leads, counts, the lines of a wrong number and of
// too deep a nesting, each condition written once, and the whole path through the conclusion writer.
#include "interpretation/conclusion/condition_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/compound_eval.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/condition_texts.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_program.h"
#include "interpretation/conclusion/rule_truth.h"
#include "measurement/common/analysis_arrays.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;
using testing::ZaklCapture;
using Lines = std::vector<std::string>;

// Lines written in UTF-8 here, compared in code page 1251.
Lines Ansi1251(std::initializer_list<std::string> utf8) {
  Lines l;
  for (const std::string& s : utf8) l.push_back(Ansi(s));
  return l;
}

// The capture has to exist before the printing starts, since it collects what is written to the
// conclusion. An empty result means that nothing was written, while a single empty string means
// that a bare line end was. The tests below rely on this difference.
Lines Print(int type, int number) {
  ZaklCapture zakl;
  PrintCondition(type, number);
  return zakl.Lines();
}

struct LangCase {
  const char* ru;
  const char* en;
};

// The text is passed as a function because it has to be produced again after each change of
// language. The language is left at English, so a caller that needs Russian afterwards must set it
// itself.
void ExpectBoth(const std::function<std::string()>& text, const LangCase& c, const std::string& what) {
  Glob().RusConclusion = true;
  EXPECT_EQ(text(), Ansi(c.ru)) << what;
  Glob().RusConclusion = false;
  EXPECT_EQ(text(), Ansi(c.en)) << what;
}

TEST(ConditionTexts, LimitsWithTheirUnits) {
  struct Case {
    int col;
    double x;
    LangCase text;
  };
  // The column decides the unit, the width and the decimals, and for times the language does too:
  // 0.125 has three decimals in Russian and two in English. Exact halves go to the even digit, as
  // in 7.5 to 8, 0.125 to 0.12 and -1.25 to -1.2. A number wider than its field, such as 1250, is
  // written in full.
  const Case cases[] = {
      {15, 45, {" 45 лет ", " 45 years "}},
      {16, -30, {" -30 град ", " -30 grad "}},
      {21, 7.5, {"   8 град ", "   8 grad "}},
      {25, 0.125, {" 0.125 сек ", "  0.12 sec "}},
      {22, 0.04, {" 0.040 сек ", "  0.04 sec "}},
      {37, 0.2, {" 0.200 сек ", "  0.20 sec "}},
      {31, 72.6, {" 73 ", " 73 "}},
      {36, 1250, {"1250 ", "1250 "}},
      {12, -1.25, {"-1.2 мм ", "-1.2 mm "}},
      {39, 35, {"35.0 мм ", "35.0 mm "}},
      {0, 2, {" 2.0 мм ", " 2.0 mm "}},
  };
  for (const Case& c : cases) ExpectBoth([&c] { return RuleUnitText(c.col, c.x); }, c.text, std::to_string(c.col));
}

TEST(ConditionTexts, ColumnsAndOperators) {
  struct ParamCase {
    int col;
    LangCase text;
  };
  // Columns 0 and 45 have no name and give asterisks. Several names stay Russian in the English
  // text as well, and the expected strings keep that.
  const ParamCase params[] = {
      {0, {" *****", " *****"}},         {45, {" *****", " *****"}},
      {16, {" Элект.Ось", " Элект.Ось"}}, {15, {"  Возраст ", "  Возраст "}},
      {25, {" длит. PQ", " duration PQ"}}, {12, {" ST", " ST"}},
      {6, {" R\"", " R\""}},
  };
  for (const ParamCase& c : params) ExpectBoth([&c] { return RuleParamText(c.col); }, c.text, std::to_string(c.col));
  struct OpCase {
    int col, op;
    LangCase text;
  };
  // For column 12 operators 1 and 2 are written as a word, for column 13 operator 1 stays a sign.
  // Codes 0 and 6 give asterisks. The text of operator 5 has no space after it, unlike the others.
  const OpCase ops[] = {
      {12, 1, {" ниже ", " below "}}, {12, 2, {" ниже ", " below "}}, {12, 3, {" > ", " > "}},
      {13, 1, {" < ", " < "}},        {31, 4, {" >= ", " >= "}},      {31, 5, {" отл", " отл"}},
      {31, 0, {" ***** ", " ***** "}}, {12, 6, {" ***** ", " ***** "}},
  };
  for (const OpCase& c : ops)
    ExpectBoth([&c] { return RuleOperatorText(c.col, c.op); }, c.text, std::to_string(c.col) + "/" + std::to_string(c.op));
}

TEST(ConditionTexts, ScopeWordsAreRussianInBothLanguages) {
  TestRules none("{}");
  // Leads 8 and 9 are V2 and V3, and the 0 closes the list of leads found.
  Engine().LastFoundLeads[1] = 8, Engine().LastFoundLeads[2] = 9, Engine().LastFoundLeads[3] = 0;
  // The leads of the rule are V1 and AVR with an empty slot between them. The 0 in the middle is
  // passed over and does not end this list.
  RuleLeads shown{};
  shown[1] = 7, shown[2] = 0, shown[3] = 4;
  struct Case {
    int scope;
    LangCase text;
  };
  // Scopes 2 to 5 and 9 list the leads named by the rule, scopes 6, 8, 10 and 12 the leads found.
  // Scopes 0, 1 and -1 add no text.
  const Case cases[] = {
      {0, {"", ""}},
      {1, {"", ""}},
      {-1, {"", ""}},
      {2, {" в отв. V1 AVR ", " в ECG V1 AVR "}},
      {3, {" во всех отв. V1 AVR ", " во всех ECG V1 AVR "}},
      {4, {" во всех указ. отв. V1 AVR ", " во всех указ. ECG V1 AVR "}},
      {5, {" во всех, кроме указ. отв. V1 AVR ", " во всех, кроме указ. ECG V1 AVR "}},
      {9, {" в двух отв. V1 AVR ", " в двух ECG V1 AVR "}},
      {6, {" в отв. V2 V3 ", " in V2 V3 "}},
      {8, {" в отв. V2 V3 ", " in V2 V3 "}},
      {10, {" в отв. V2 V3 ", " in V2 V3 "}},
      {12, {" в отв. V2 V3 ", " in V2 V3 "}},
  };
  for (const Case& c : cases)
    ExpectBoth([&] { return RuleLeadScopeText(2, 0, c.scope, shown, 2); }, c.text, std::to_string(c.scope));
  shown[2] = 13;
  // The loop above has left the language at English.
  Glob().RusConclusion = true;
  EXPECT_EQ(RuleLeadScopeText(2, 0, 4, shown, 0), Ansi(" во всех указ. отв. V1  ***** AVR ")) << "lead 13";
}

// With the measurements of the fixture SLOW and LONG_PQ hold and FAST does not. The compounds and
// the count mix these three so that the printed lines show which member was chosen. FAST stands
// first in several lists to prove that a failing member is passed over.
const char* kConditionsSource = R"yaml(
conditions:
  - {name: SLOW, type: value, column: pmHR, op: "<", limit: 50}
  - {name: FAST, type: value, column: pmHR, op: ">", limit: 90}
  - {name: LONG_PQ, type: value, column: pmPQ, op: ">", limit: 0.125}
  - {name: ST_LOW, type: value, column: pmST, op: "<", limit: -1, scope: "at least 2 of V1-V6"}
  - {name: ST_HERE, type: value, column: pmST, op: "<", limit: -1, scope: this lead}
  - {name: RHYTHM, type: feature, feature: ftRhythm, values: [9, 1]}
  - {name: NOT_AF, type: feature, feature: ftRhythm, values: [9], relation: not}
  - {name: T_NEG, type: feature, feature: tpTShape, values: [3, 4], relation: or, scope: "at least 1 of V1-V3"}
  - {name: AV_RATIO, type: feature, feature: ftAVRatio, values: [1], relation: not, scope: "at least 1 of II"}
  - {name: DIAG, type: feature, feature: ftDiagnosis1, values: [3, 30]}
  - {name: SV_EARLY, type: feature, feature: ftSvEarly, values: [2]}
  - {name: LOW_VOLT, type: feature, feature: ftLowVoltage, values: [2]}
  - {name: R_S, type: column, a: pmR, b: pmS, op: ">", limit: 2, scope: "V5"}
  - {name: R_V5_V1, type: lead_pair, a: pmR, lead_a: V5, b: pmR, lead_b: V1, op: ">", limit: 1}
  - {name: AGE_HR, type: lead_pair, a: pmAge, lead_a: ecg, b: pmHR, lead_b: ecg, form: sum, op: ">", limit: 100}
  - {name: ST_DOWN, type: compound, of: [ST_HERE], scope: "at least 2 of V1-V6"}
  - {name: NAMED, type: compound, of: [SLOW, LONG_PQ], name_ru: "Ваготония", name_en: "Vagotonia"}
  - {name: ANY, type: compound, combine: or, of: [FAST, SLOW, LONG_PQ]}
  - {name: ANY_ON, type: compound, combine: or_all, of: [FAST, SLOW, LONG_PQ]}
  - {name: FIRST, type: compound, combine: and, of: [SLOW, LONG_PQ]}
  - {name: ALL, type: compound, combine: and_all, of: [SLOW, not FAST]}
  - {name: TWO, type: count, need: 2, of: [FAST, SLOW, RHYTHM, LONG_PQ]}
statements:
  - {name: S, ru: "Заключение", en: "Conclusion", parts: [ST_LOW, ST_DOWN, NAMED, ANY, ANY_ON, FIRST, ALL, TWO]}
  - {name: S2, ru: "Заключение 2", en: "Conclusion 2", parts: [AV_RATIO, DIAG, SV_EARLY, LOW_VOLT]}
)yaml";

// Runs a complete evaluation before each test, so the printer finds the truth bytes, the leads
// found and the winners as after a real run. Printing clears truth bytes, and the new fixture for
// every test restores them.
class Printer : public ::testing::Test {
 protected:
  Printer() : rules_(kConditionsSource) {
    Glob().CurMeas = MeasBuilder()
                         .Set("pmHR", 45)
                         .Set("pmPQ", 0.2)
                         .Set("pmAge", 60)
                         .Set("pmST", "V2, V3", -1.5)
                         .Set("pmR", "V5", 25)
                         .Set("pmR", "V1", 3)
                         .Set("tpTShape", "V2", 3)
                         .Set("tpTShape", "V3", 4)
                         .Set("ftRhythm", 1)
                         .Set("ftAVRatio", 3)
                         .Set("ftDiagnosis1", 3)
                         .Set("ftSvEarly", 2)
                         .Set("ftLowVoltage", 2);
    // The diagnosis list holds its texts in the OEM code page, while the expected lines are in
    // 1251. Entry 3 is the one that ftDiagnosis1 refers to.
    Glob().StdDiagnsCopy.texdia[3].Assign(AnsiToOemStr(Ansi("ИБС")));
    const RuleBase& rb = Rules();
    // The single conditions come first, because the compounds, counts and statements of
    // RunRuleProgram are built on their truth.
    for (int k = 1; k <= rb.FeatureConds.Count; ++k) EvalConditionOverLeads(1, k);
    for (int k = 1; k <= rb.ValueConds.Count; ++k) EvalConditionOverLeads(2, k);
    for (int k = 1; k <= rb.ColumnConds.Count; ++k) EvalConditionOverLeads(3, k);
    for (int k = 1; k <= rb.LeadPairConds.Count; ++k) {
      SelectCondition(4, k);
      // A lead pair names its own leads and is not run over the twelve, so its result is stored
      // here by hand.
      Truth().Truth.Cond4[k] = EvalCond4() ? 1 : 0;
    }
    RunRuleProgram();
  }
  // The diagnosis list is global and would keep the test entry after the fixture is gone.
  ~Printer() override { Glob().StdDiagnsCopy = Tdia{}; }
  int N(const char* name) const { return rules_.Num(name); }
  Lines P(const char* name) { return Print(rules_.Type(name), N(name)); }
  // Returns the byte as it stands now, so a test can compare it before and after printing.
  std::uint8_t TruthOf(const char* name) { return *Truth().Truth.Slot(rules_.Type(name), N(name)); }
  TestRules rules_;
};

TEST_F(Printer, ValueConditionsAndEachConditionOnce) {
  ASSERT_NE(TruthOf("ST_LOW"), 0);
  EXPECT_EQ(P("ST_LOW"), Ansi1251({" ST ниже -1.0 мм  в отв. V2 V3 "}));
  EXPECT_EQ(TruthOf("ST_LOW"), 0) << "printing consumes the truth byte";
  EXPECT_EQ(P("ST_LOW"), Lines{""}) << "printed once, then an empty line";
  Glob().RusConclusion = false;
  EXPECT_EQ(P("SLOW"), Ansi1251({" ЧСС <  50 "}));
  EXPECT_EQ(P("LONG_PQ"), Ansi1251({" duration PQ >   0.12 sec "}));
  // The English print above has cleared the byte of SLOW. Without setting it again, only the mark
  // of the earlier ECG would be written.
  Truth().Truth.Cond2[N("SLOW")] = 1;
  Rules().ValueConds[N("SLOW")].Ecg = 15;
  EXPECT_EQ(P("SLOW"), Ansi1251({" ЧСС <  50  в предыд.ЭКГ"}));
  EXPECT_EQ(P("SLOW"), Ansi1251({" в предыд.ЭКГ"})) << "the earlier ECG's mark even when printed already";
  // The rate of 45 is not above 90. The line end is still written, just as for a condition already
  // printed.
  EXPECT_EQ(P("FAST"), Lines{""}) << "a condition that does not hold";
}

TEST_F(Printer, AtLeastNInEnglishShowsTheLeadsFound) {
  Glob().RusConclusion = false;
  EXPECT_EQ(P("ST_LOW"), Ansi1251({" ST below -1.0 mm  in V2 V3 "}));
}

TEST_F(Printer, FeatureConditions) {
  // Both listed rhythms are written although the ECG has only code 1.
  EXPECT_EQ(P("RHYTHM"), Ansi1251({" Ритм:  Мерц.аритм. Аритмия"}));
  EXPECT_EQ(P("NOT_AF"), Ansi1251({" Ритм:  не Мерц.аритм."})) << "no leads found: the values listed";
  // V2 has code 3 and V3 has code 4, so both words appear, followed by the two leads.
  EXPECT_EQ(P("T_NEG"), Ansi1251({" T отрицат., двухфазн. в отв. V2 V3 "})) << "the values found in the leads";
  // The measured code is 3, which satisfies the condition because it excludes only code 1. The
  // words for the leads are written with no lead behind them.
  EXPECT_EQ(P("AV_RATIO"), Ansi1251({" N:13:1 в отв. "})) << "a finding of the ECG, its leads not shown";
  EXPECT_EQ(P("DIAG"), Ansi1251({" Диагноз:  ИБС  *****"})) << "code 30 lies beyond the diagnosis list";
  Glob().RusConclusion = false;
  EXPECT_EQ(P("SV_EARLY"), Ansi1251({" SVPB_early ранн"}));
  EXPECT_EQ(P("LOW_VOLT"), Ansi1251({" Lower. ECG есть"}));
}

TEST_F(Printer, FeatureCodesBeyondTheirTables) {
  FeatureCondRec& r = Rules().FeatureConds[N("RHYTHM")];
  // Code 16 and relation 4 lie outside their tables. They must appear as asterisks in the line,
  // while the valid code 9 keeps its name.
  r.Values[2] = 16;
  r.Relation = 4;
  EXPECT_EQ(P("RHYTHM"), Ansi1251({" Ритм:  *****Мерц.аритм. ***** *****"}));
  // Set again after the print above, so that the missing text is due to the feature number and not
  // to a cleared byte.
  Truth().Truth.Cond1[N("RHYTHM")] = 1;
  r.Feature = 50;
  ZaklCapture zakl;
  PrintCondition(1, N("RHYTHM"));
  EXPECT_EQ(zakl.Text(), "") << "a feature beyond 49 writes nothing, not even the line end";
  // The byte is cleared even though no text came out.
  EXPECT_EQ(TruthOf("RHYTHM"), 0);
}

TEST_F(Printer, ColumnForms) {
  struct Case {
    int form;
    double limit;
    LangCase text;
  };
  // Form 1 drops the amount when the limit is 0. Form 2 writes the limit as a divisor, whole
  // numbers without decimals, so 2 gives 1/2 and 1.5 gives 1/1.5. Form 4 writes it as a factor
  // without trailing zeros. Form 0 leaves the limit out.
  const Case cases[] = {
      {1, 2, {" R >  S на 2.0 мм ", " R >  S at 2.0 mm "}},
      {1, 0, {" R >  S", " R >  S"}},
      {2, 2, {" R > 1/2  S", " R > 1/2  S"}},
      {2, 12, {" R > 1/12  S", " R > 1/12  S"}},
      {2, 1.5, {" R > 1/1.5  S", " R > 1/1.5  S"}},
      {3, 3.5, {" R +  S >  3.5 мм ", " R +  S >  3.5 mm "}},
      {4, 0.25, {" R > 0.25 S", " R > 0.25 S"}},
      {4, 0.5, {" R > 0.5 S", " R > 0.5 S"}},
      {0, 2, {" R >  S", " R >  S"}},
  };
  ColumnCondRec& r = Rules().ColumnConds[N("R_S")];
  r.Scope = 0;  // the leads are another test's
  for (const Case& c : cases) {
    r.Form = static_cast<std::int16_t>(c.form);
    r.Limit = c.limit;
    ExpectBoth(
        [&] {
          // ExpectBoth calls this once for each language and every print clears the byte. Set
          // outside, it would leave the English pass with an empty line.
          Truth().Truth.Cond3[N("R_S")] = 1;
          return P("R_S").at(0);
        },
        c.text, std::to_string(c.form) + "/" + std::to_string(c.limit));
  }
}

TEST_F(Printer, LeadPairs) {
  // R is 25 mm in V5 and 3 mm in V1, a difference of 22 against the limit of 1.
  EXPECT_EQ(P("R_V5_V1"), Ansi1251({" R (V5)  >  R (V1)  на  1.0 мм "}));
  EXPECT_EQ(P("R_V5_V1"), Lines{""});
  Glob().RusConclusion = false;
  // 60 + 45 = 105 exceeds 100. Columns of the whole ECG have no lead in brackets, and the limit is
  // written in the unit of the age, the first column.
  EXPECT_EQ(P("AGE_HR"), Ansi1251({"  Возраст  +  ЧСС > 100 years "}));
}

// No truth byte is set here, and the second print follows the first without restoring anything.
// Conditions of type 9 are written each time they are asked for.
TEST_F(Printer, ChangesBetweenTwoEcgsWhateverTheirTruth) {
  DynamicsCondRec c{};
  // ColumnB of 0 stands for the same column in the other ECG, so ST appears on both sides of the
  // first expected line. Scope 4 takes its leads from ShownLeads, here V2.
  c.Num = 1, c.ColumnA = pmST, c.ColumnB = 0, c.Form = 1, c.Op = 3, c.Limit = 0.5, c.Scope = 4;
  c.ShownLeads[1] = 8;
  Rules().DynamicsConds[1] = c;
  Rules().DynamicsConds.Count = 1;
  EXPECT_EQ(Print(9, 1), Ansi1251({" ST 2-й ЭКГ >   ST 1-й ЭКГ на 0.5 мм  во всех указ. отв. V2 "}));
  Rules().DynamicsConds[1].Form = 3;
  Rules().DynamicsConds[1].ColumnB = pmTPlus;
  Glob().RusConclusion = false;
  EXPECT_EQ(Print(9, 1), Ansi1251({" ST 2-й ЭКГ +  T+ 1-й ЭКГ >  0.5 mm  во всех указ. ECG V2 "}));
}

TEST_F(Printer, PresenceConditions) {
  // The list of statements in the output uses these short texts, so they are given values that
  // differ from the full phrases.
  Rules().Statements[N("S")].ShortRu.Assign(Ansi("Закл"));
  Rules().Statements[N("S2")].ShortRu.Assign(Ansi("Закл2"));
  // Cleared first, so the statement and zone slots that are not filled below stay 0 and add
  // nothing to the text.
  PresenceCondRec p{};
  p.Num = 1, p.WhichEcg = 0, p.UseZones = 1, p.Presence = 1;
  p.StatementNums[1] = static_cast<std::int16_t>(N("S")), p.StatementNums[2] = static_cast<std::int16_t>(N("S2"));
  p.Zones[1] = 1, p.Zones[2] = 5;
  Rules().PresenceConds[1] = p;
  Rules().PresenceConds.Count = 1;
  // PrintCond10 works on the selected condition and takes no arguments. It is called directly
  // because PrintCondition writes nothing for type 10, as the last check shows.
  auto print = [] {
    ZaklCapture zakl;
    SelectCondition(10, 1);
    PrintCond10();
    return zakl.Lines();
  };
  EXPECT_EQ(print(), Ansi1251({"Усл.10. 1  В предыд. ЭКГ  есть   передней  боковой", "           Закл,  Закл2,  "}));
  PresenceCondRec& r = Rules().PresenceConds[1];
  // With UseZones at 0 the zones still in the record are ignored, and a remark that the location
  // is not considered takes their place.
  r.Used = 1, r.UseZones = 0, r.WhichEcg = 1, r.Presence = 3;
  // Statement 200 leaves no trace in the list, and the valid one before it is still written.
  r.StatementNums[2] = 200;
  EXPECT_EQ(print(), Ansi1251({"Усл.10. 1  ИСПОЛЬЗУЕТСЯ В ПРОГРАММЕ ! ", " В текущей ЭКГ  есть или искл. без учета лок ",
                               "           Закл,  "}));
  // The ECG, the presence and the second zone now have codes outside their tables. Each is
  // replaced by asterisks on its own, and zone 1 keeps its name.
  r.Used = 0, r.UseZones = 1, r.WhichEcg = 2, r.Presence = 4, r.Zones[2] = 9;
  // A blank phrase turns the entry of the statement into asterisks, although its short text is
  // still set.
  Rules().Statements[N("S")].PhraseRu.Assign(" ");
  EXPECT_EQ(print(), Ansi1251({"Усл.10. 1  В  ***** ЭКГ   *****  передней   *****", "           *******", ""}));
  // Without a first statement the whole condition is reduced to its number and asterisks.
  r.StatementNums[1] = 0;
  EXPECT_EQ(print(), Ansi1251({"Усл.10. 1  *********"}));
  EXPECT_EQ(Print(10, 1), Lines{}) << "a presence condition alone prints nothing";
}

TEST_F(Printer, NamedCompoundByItsNameAlone) {
  // Kept to show that a named compound does not use up its truth byte. That is why its name can be
  // written again in the second language.
  const std::uint8_t before = TruthOf("NAMED");
  EXPECT_EQ(P("NAMED"), Ansi1251({" Ваготония"}));
  Glob().RusConclusion = false;
  EXPECT_EQ(P("NAMED"), Ansi1251({" Vagotonia"})) << "a name is written every time";
  EXPECT_EQ(TruthOf("NAMED"), before);
  EXPECT_NE(TruthOf("SLOW"), 0) << "its conditions are not explained";
}

TEST_F(Printer, CompoundsByWhatTheirCombinationExplains) {
  // FAST fails, so the second member, SLOW, decides the OR.
  ASSERT_EQ(Truth().CompoundWinner[N("ANY")], 2);
  EXPECT_EQ(P("ANY"), Ansi1251({" ЧСС <  50 "})) << "OR: its winner alone";
  // A compound already printed writes nothing at all, whereas a value condition in the same state
  // writes an empty line.
  EXPECT_EQ(P("ANY"), Lines{}) << "printed already";
  // LONG_PQ holds too, but it comes after the winner and keeps its byte for a later explanation.
  EXPECT_NE(TruthOf("LONG_PQ"), 0);
  // Printing ANY has cleared the byte of SLOW, which the next compound also needs.
  Truth().Truth.Cond2[N("SLOW")] = 1;
  EXPECT_EQ(P("ANY_ON"), Ansi1251({" ЧСС <  50 ", " длит. PQ >  0.125 сек "})) << "OR with the rest: the winner on";
  Truth().Truth.Cond2[N("SLOW")] = 1;
  Truth().Truth.Cond2[N("LONG_PQ")] = 1;
  EXPECT_EQ(P("FIRST"), Ansi1251({" ЧСС <  50 "})) << "AND: the first sub-condition";
  // SLOW was cleared by the print of FIRST just before, so its line is empty. FAST does not hold,
  // which is what the compound requires, so nothing follows the negation.
  EXPECT_EQ(P("ALL"), Ansi1251({"", " НЕ "})) << "AND with all: each, the negated one after \" НЕ \"";
}

// The compound writes its own leads first and then the condition of this lead, which has no lead
// text of its own. The leads 8 and 9 must also stand in the row of ST_HERE.
TEST_F(Printer, CompoundLeadsAndTheirScopeOneConditions) {
  EXPECT_EQ(P("ST_DOWN"), Ansi1251({" в отв. V2 V3  ST ниже -1.0 мм "}));
  const FoundLeadRow& found = Truth().FoundLeads2[N("ST_HERE")];
  EXPECT_EQ(found[1], 8);
  EXPECT_EQ(found[2], 9);
  Glob().RusConclusion = false;
  // The first print has used up the byte of the compound, so it is set again. The byte of ST_HERE
  // is not restored here, yet its text is expected a second time.
  Truth().Truth.Cond5[N("ST_DOWN")] = 2;
  EXPECT_EQ(P("ST_DOWN"), Ansi1251({" in V2 V3  ST below -1.0 mm "}));
}

TEST_F(Printer, CountsUpToTheNumberNeeded) {
  // FAST fails and leaves no line. SLOW and RHYTHM make up the two needed, so the list stops
  // before LONG_PQ.
  EXPECT_EQ(P("TWO"), Ansi1251({" ЧСС <  50 ", " Ритм:  Мерц.аритм. Аритмия"}));
  EXPECT_EQ(P("TWO"), Lines{});
  EXPECT_NE(TruthOf("LONG_PQ"), 0) << "members after the number needed stay";
}

TEST_F(Printer, WrongNumbersAndTooDeepNesting) {
  CompoundCondRec& all = Rules().CompoundConds[N("ALL")];
  // The first member keeps type 2 and gets a number beyond the table. The second gets an unknown
  // type and a negative number. Both are written as type and number, and one wrong member does not
  // stop the next.
  all.SubNums[1] = 999;
  all.SubTypes[2] = 8;
  all.SubNums[2] = -1;
  Truth().Truth.Cond5[N("ALL")] = 1;
  EXPECT_EQ(P("ALL"), Ansi1251({"     ***** не верен номер 2.999", "     ***** не верен номер 8.-1"}))
      << "the negation is not written for a wrong number";
  // Numbers start at 1, so 0 is wrong as well. Number 90 lies beyond the count conditions, while
  // type 7 is passed over without a message.
  EXPECT_EQ(Print(2, 0), Ansi1251({"     ***** не верен номер 2.0"}));
  EXPECT_EQ(Print(6, 90), Ansi1251({"     ***** не верен номер 6.90"}));
  EXPECT_EQ(Print(7, 1), Lines{});

  CountCondRec& two = Rules().CountConds[N("TWO")];
  // FAST, the first member, gets a wrong number. Its message does not count towards the two
  // needed, so SLOW and RHYTHM still follow. SLOW is still unprinted because ALL no longer refers
  // to it.
  two.Nums[1] = -3;
  Truth().Truth.Cond6[N("TWO")] = 1;
  EXPECT_EQ(P("TWO"), Ansi1251({"     ***** не верен номер 2.-3", " ЧСС <  50 ", " Ритм:  Мерц.аритм. Аритмия"}));

  // A compound of this lead holding itself: printing nests until the stack is full.
  CompoundCondRec& first = Rules().CompoundConds[N("FIRST")];
  // FIRST leads into ST_DOWN, which then refers to itself through its only member. Scope 1 makes
  // it a compound of this lead.
  first.SubTypes[1] = 5;
  first.SubNums[1] = static_cast<std::int16_t>(N("ST_DOWN"));
  CompoundCondRec& down = Rules().CompoundConds[N("ST_DOWN")];
  down.Scope = 1;
  down.SubTypes[1] = 5;
  down.SubNums[1] = static_cast<std::int16_t>(N("ST_DOWN"));
  // With no leads in its row, FIRST adds no lead text, and the overflow message is the only line
  // expected.
  Truth().FoundLeads5[N("FIRST")].Fill(0);
  Truth().Truth.Cond5[N("FIRST")] = 1;
  // The message appears once for the whole nest, not once for each level left on the way back.
  EXPECT_EQ(P("FIRST"), Lines{CompoundOverflowLine()});
  // A depth left above 0 would give the next compound less room and bring the overflow sooner.
  EXPECT_EQ(Engine().CompoundDepth, 0) << "the stack unwinds";
}

// The whole path: statements written by the conclusion writer with their explanations; a condition
// two statements share is explained under the first; the dynamics rules evaluated afterwards read the
// explained conditions as not holding.
const char* kWriterSource = R"yaml(
conditions:
  - {name: SLOW, type: value, column: pmHR, op: "<", limit: 50}
  - {name: LONG_PQ, type: value, column: pmPQ, op: ">", limit: 0.125}
  - {name: ST_HERE, type: value, column: pmST, op: "<", limit: -1, scope: this lead}
  - {name: ST_DOWN, type: compound, of: [ST_HERE], scope: "at least 2 of V1-V6"}
  - {name: NAMED, type: compound, combine: or, of: [SLOW, LONG_PQ], name_ru: "Ваготония", name_en: "Vagotonia"}
  - {name: DYN_SLOW, type: compound, set: dynamics, of: [SLOW]}
statements:
  - {name: BRADY, ru: "Брадикардия", en: "Bradycardia", explain: true, parts: [SLOW, LONG_PQ]}
  - {name: RARE, ru: "Редкий ритм", en: "Rare rhythm", explain: true, parts: [SLOW, NAMED]}
  - {name: ISCH, ru: "Депрессия ST", en: "ST depression", explain: true, parts: [ST_DOWN]}
  - {name: DYN, ru: "Стало реже", en: "Slower", mark: dynamics, parts: [DYN_SLOW]}
print_order: [BRADY, RARE, ISCH]
)yaml";

// Sets up the state that BuildConclusion reads, but evaluates nothing itself. The writer has to
// run the rules on its own, unlike in the Printer fixture.
class Explained : public ::testing::Test {
 protected:
  Explained() : rules_(kWriterSource) {
    AnalysisGlobals& g = Glob();
    g.ShowNorma = false;
    g.RuleLoadError = 0;
    g.VerificationMode = false;
    g.CurMeas = MeasBuilder().Set("pmHR", 45).Set("pmPQ", 0.2).Set("pmST", "V2, V3", -1.5);
    Arrays().Css = 45;
  }
  std::string Build() {
    ZaklCapture zakl;
    // Puts one line into the file before the writer starts, so the first "1" of every expected
    // text comes from here and the second from the writer.
    Glob().ZaklFile.WriteLine("1");
    BuildConclusion();
    return zakl.Text();
  }
  // Joins the expected lines with the line ends of the conclusion file, so the comparison covers
  // every byte and not only the words.
  static std::string File(std::initializer_list<std::string> lines) {
    std::string f;
    for (const std::string& l : lines) f += Ansi(l) + "\r\n";
    return f;
  }
  TestRules rules_;
};

TEST_F(Explained, ThroughTheConclusionWriter) {
  // SLOW is explained under the first statement. Under the second it leaves an empty line, and
  // NAMED follows with its name alone.
  EXPECT_EQ(Build(), File({"1", "1", "-Брадикардия", "0", " ЧСС <  50 ", " длит. PQ >  0.125 сек ", "1",
                           "-Редкий ритм", "0", "", " Ваготония", "1", "-Депрессия ST", "0",
                           " в отв. V2 V3  ST ниже -1.0 мм "}));
  // The second run explains SLOW and LONG_PQ again, although the first had cleared them. Each
  // build evaluates the conditions anew.
  Glob().RusConclusion = false;
  EXPECT_EQ(Build(), File({"1", "1", "-Bradycardia", "0", " ЧСС <  50 ", " duration PQ >   0.12 sec ", "1",
                           "-Rare rhythm", "0", "", " Vagotonia", "1", "-ST depression", "0",
                           " in V2 V3  ST below -1.0 mm "}));
}

TEST_F(Explained, AnExplainedConditionDoesNotHoldForTheDynamicsAfterwards) {
  // The order matters: the build clears the bytes of the explained conditions, and the rules are
  // then run again over what is left. DYN_SLOW depends on SLOW alone, so it shows whether that
  // byte survived.
  auto dynamicsHolds = [this] {
    Build();
    ResetDynamicTruth();
    RunRuleProgram();
    return ConditionHolds(5, rules_.Num("DYN_SLOW"));
  };
  EXPECT_FALSE(dynamicsHolds());
  // Both statements contain SLOW, and an explanation under either one would clear it. ISCH stays
  // explained, since its conditions do not touch SLOW.
  for (const char* s : {"BRADY", "RARE"}) Rules().Statements[rules_.Num(s)].Explain = 0;
  EXPECT_TRUE(dynamicsHolds()) << "the same rules without the explanations";
}

}  // namespace
}  // namespace veltrum

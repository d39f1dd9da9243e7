// The rule compiler: lead scopes, numbers from the free pools, gap records, derived and given
// programs, groups, and every validation error at its line.
#include "tools/rules/rule_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpretation/conclusion/rule_truth.h"
#include "platform/codepage.h"
#include "tools/rules/lead_scope.h"
#include "tools/rules/rule_program.h"

namespace veltrum::rules {
namespace {

// Feeds small YAML rule sources to the compiler in memory and checks the numbered records,
// evaluation programs, groups and diagnostics that come back. Compile names the source "t.yaml",
// so expected messages start with "t.yaml:N:". Tests of accepted input pass the result through Ok,
// which reports unexpected errors and gives access to the rule tables. Tests of refused input
// search the formatted diagnostics for a fragment. The lead scope tests and one program order test
// call their helper functions directly, without any YAML.
CompileResult Compile(const std::string& yaml) { return CompileRuleSource(yaml, "t.yaml"); }

// The returned reference points into the result object, so callers keep the CompileResult in a
// local variable for as long as they read the tables.
const RuleBase& Ok(const CompileResult& r) {
  EXPECT_FALSE(r.diags.HasErrors()) << r.diags.Format();
  return *r.compiled.rules;
}

// ---- Lead scopes.

TEST(LeadScopes, PhrasesGiveScopeNeedAndLists) {
  // Leads are numbered 1 to 12 in the order I, II, III, aVR, aVL, aVF, V1 to V6. So V1-V4 becomes
  // 7, 8, 9, 10, and aVR is 4.
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const char* text;
    LeadScope want;
  };
  // The fields are scope code, needed count, shown leads and evaluated leads. The two lists differ
  // when leads are excluded: "all but aVR" shows {4}, the lead that was named, and evaluates the
  // other eleven. Plain "all" shows nothing and evaluates all twelve. The needed count is nonzero
  // only for the "at least" phrases.
  const Case cases[] = {
      {"ecg", {0, 0, {}, {}}},
      {"this lead", {1, 0, {}, {}}},
      {"first of V5, V6", {2, 0, {11, 12}, {11, 12}}},
      {"all", {3, 0, {}, all}},
      {"V1-V4", {4, 0, {7, 8, 9, 10}, {7, 8, 9, 10}}},
      {"II, III, aVF", {4, 0, {2, 3, 6}, {2, 3, 6}}},
      {"all but aVR", {5, 0, {4}, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12}}},
      {"at least 3 of all", {6, 3, {}, all}},
      {"at least 2 of II, III, AVF", {7, 2, {2, 3, 6}, {2, 3, 6}}},
      {"at least 6 of all but aVR, V1", {8, 6, {4, 7}, {1, 2, 3, 5, 6, 8, 9, 10, 11, 12}}},
      {"pair V2, V3", {9, 0, {8, 9}, {8, 9}}},
      {"at least 1 opposite", {10, 1, {}, {}}},
      {"I-aVF, V6", {4, 0, {1, 2, 3, 4, 5, 6, 12}, {1, 2, 3, 4, 5, 6, 12}}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto got = ParseLeadScope(c.text, error);
    // An ASSERT, because the next line dereferences the optional result.
    ASSERT_TRUE(got) << c.text << ": " << error;
    EXPECT_EQ(*got, c.want) << c.text;
    // The phrase written back parses to the same fields.
    const auto again = ParseLeadScope(FormatLeadScope(got->scope, got->need, got->shown, got->eval), error);
    ASSERT_TRUE(again) << c.text;
    // Compares the fields and not the text, since the spelling may change on the way: the parser
    // takes "AVF" as lead 6, while the formatter writes that lead as "aVF".
    EXPECT_EQ(*again, c.want) << FormatLeadScope(got->scope, got->need, got->shown, got->eval);
  }
}

TEST(LeadScopes, BadPhrasesAreRefused) {
  // The phrases cover an unknown lead, a reversed range, a repeated lead, a count of zero, a count
  // above the list (3 of 2 leads), a pair with one lead, exclusions that name nothing or
  // everything, and incomplete or unknown wording.
  for (const char* text : {"V7", "V4-V1", "V1, V1", "at least 0 of all", "at least 3 of V5, V6", "pair V1",
                           "at least 5 opposite", "all but", "all but all", "first V1", "", "everything"}) {
    std::string error;
    EXPECT_FALSE(ParseLeadScope(text, error)) << text;
    // A refusal must also say why, because the reason ends up in the diagnostic for the rule's
    // author.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(LeadScopes, ListsWrittenWithRuns) {
  // Three or more neighbouring leads become a range, while two stay separated by a comma. In {1,
  // 2, 3, 5, 6} the absent 4 ends the first run, and 5, 6 is too short for a second one, which
  // gives "I-III, aVL, aVF".
  EXPECT_EQ(FormatLeadList({7, 8, 9, 10}), "V1-V4");
  EXPECT_EQ(FormatLeadList({11, 12}), "V5, V6");
  EXPECT_EQ(FormatLeadList({1, 2, 3, 5, 6}), "I-III, aVL, aVF");
  EXPECT_EQ(FormatLeadList({}), "none");
}

// ---- Numbers and gaps.

TEST(Numbering, FreePoolsAvoidTheNumbersTheWritersRead) {
  std::string yaml = "conditions:\n";
  // None of these records has a num key, so each one takes the next number from the free pool of
  // its type, in source order.
  for (int i = 0; i < 10; ++i)
    yaml += "  - {name: F" + std::to_string(i) + ", type: feature, feature: ftSex, values: [1]}\n";
  yaml += "statements:\n";
  for (int i = 0; i < 6; ++i)
    yaml += "  - {name: S" + std::to_string(i) + ", ru: \"Текст\", short_ru: \"Т\"}\n";
  yaml += "print_order: [S0, S1, S2, S3, S4, S5]\n";
  const CompileResult r = Compile(yaml);
  const RuleBase& rb = Ok(r);
  // Type 1 skips 9; statements skip 1, 3, 6, 7.
  EXPECT_EQ(rb.FeatureConds.Count, 11);
  // The skipped number still has a record in the table, and it must equal the standard gap record
  // for that type and number.
  EXPECT_EQ(rb.FeatureConds[9], std::get<FeatureCondRec>(GapRecord(Kind::Feature, 9)));
  // F0 to F7 take 1 to 8, F8 takes 10 and F9 takes 11. Ten conditions therefore need a table of
  // eleven records. The 16 is the code that ftSex compiles to.
  EXPECT_EQ(rb.FeatureConds[11].Feature, 16);
  EXPECT_EQ(r.compiled.names.at({Kind::Feature, 11}).name, "F9");
  std::vector<int> used;
  // Unused statement records carry a single blank as their phrase, so any other phrase marks a
  // number that was given out.
  for (int k = 1; k <= rb.Statements.Count; ++k)
    if (rb.Statements[k].PhraseRu.Str() != " ") used.push_back(k);
  EXPECT_EQ(used, (std::vector<int>{2, 4, 5, 8, 9, 10}));
  // The statement table has 115 records however few statements the source defines; here it defines
  // six.
  EXPECT_EQ(rb.Statements.Count, 115);
}

TEST(Numbering, GapsNeverHold) {
  // The explicit numbers start at 2, or 3 for the feature, so record 1 of each table checked below
  // is a gap that the compiler had to fill by itself.
  const CompileResult r = Compile(R"yaml(
conditions:
  - {name: F, type: feature, num: 3, feature: ftSex, values: [1]}
  - {name: V, type: value, num: 2, column: pmHR, op: "<", limit: 40}
  - {name: C, type: column, num: 2, a: pmR, b: pmS, op: ">", limit: 0, scope: V1}
  - {name: L, type: lead_pair, num: 2, a: pmR, lead_a: I, b: pmS, lead_b: V1, op: ">", limit: 0}
  - {name: K, type: compound, num: 2, of: [F]}
  - {name: N, type: count, num: 2, need: 1, of: [F]}
  - {name: CH, type: change, num: 2, a: pmHR, op: ">", limit: 5}
  - {name: P, type: presence, num: 2, statements: [S], presence: present}
statements:
  - {name: S, num: 2, ru: "Текст", short_ru: "Т", parts: [K]}
texts:
  - {name: T, num: 2, side1: {ru: "x"}}
print_order: [S]
)yaml");
  const RuleBase& rb = Ok(r);
  // A condition compiled from the source for the whole ECG has Ecg 1, as RecordFieldsFromTheSource
  // shows. The gap has 0 here.
  EXPECT_EQ(rb.FeatureConds[1].Ecg, 0);
  EXPECT_EQ(rb.FeatureConds[1].Num, 1);
  EXPECT_EQ(rb.ValueConds[1].Ecg, 0);
  EXPECT_EQ(rb.ColumnConds[1].Ecg, 0);
  const LeadPairCondRec& lp = rb.LeadPairConds[1];  // A - A > 0
  EXPECT_EQ(lp.ColumnA, lp.ColumnB);
  EXPECT_EQ(lp.Form, 1);
  EXPECT_EQ(lp.Op, 3);
  // Both sides read the same column, so the difference is 0, and 0 > 0 is false. Limit and margin
  // are checked as a sum because a nonzero total could make the comparison true.
  EXPECT_EQ(lp.Limit + lp.Margin, 0);
  EXPECT_EQ(rb.CompoundConds[1].Combine, 2);
  // A 0 in the first type slot ends the member list at once, so the gap reads no other condition.
  EXPECT_EQ(rb.CompoundConds[1].SubTypes[1], 0);
  EXPECT_EQ(rb.CountConds[1].Types[1], 0);
  EXPECT_EQ(rb.DynamicsConds[1].Ecg, 0);
  EXPECT_EQ(rb.PresenceConds[1].Presence, 1);
  EXPECT_EQ(rb.PresenceConds[1].StatementNums[1], 0);
  EXPECT_EQ(rb.StatementRefs[1].Placement, 0);
  EXPECT_EQ(rb.Statements[1].PhraseRu.Str(), " ");
  EXPECT_EQ(rb.Statements[115].PhraseRu.Str(), " ") << "the last record stays an empty dummy";
  // The source defines no dynamics remarks, yet the table still has four records.
  EXPECT_EQ(rb.DynamicsRemarks.Count, 4);
}

TEST(Numbering, ReservedNumberNeedsAFixedRole) {
  const char* without = R"yaml(
conditions:
  - {name: F, type: feature, num: 72, feature: ftRhythm, values: [9]}
)yaml";
  const CompileResult r = Compile(without);
  EXPECT_NE(r.diags.Format().find("t.yaml:3: \"F\": номер 72 читается программой по номеру; укажите его роль в fixed_role"),
            std::string::npos)
      << r.diags.Format();
  // The statement and print order are there because a source without any statement is refused, and
  // this one has to compile without errors.
  const CompileResult ok = Compile(R"yaml(
conditions:
  - {name: F, type: feature, num: 72, fixed_role: "снижает срочность", feature: ftRhythm, values: [9]}
statements: [{name: S, ru: x, short_ru: x}]
print_order: [S]
)yaml");
  // Lists inside the records are indexed from 1, so the single value 9 is in Values[1].
  EXPECT_EQ(Ok(ok).FeatureConds[72].Values[1], 9);
  EXPECT_EQ(ok.compiled.names.at({Kind::Feature, 72}).fixedRole, "снижает срочность");
}

// ---- Programs.

TEST(Programs, DerivedFromWhatEachRecordReads) {
  // Compounds are numbered in source order: IN_LEAD 1, OPP 2, WIDE 3, TOP 4. The references leave
  // one possible order: S_A reads WIDE, CNT reads WIDE and S_A, TOP reads CNT, and S_B reads TOP
  // and is excluded by S_A.
  const CompileResult r = Compile(R"yaml(
conditions:
  - {name: ST, type: value, column: pmST, op: ">=", limit: 1, scope: this lead}
  - {name: IN_LEAD, type: compound, of: [ST], scope: this lead}
  - {name: OPP, type: compound, of: [ST], scope: at least 1 opposite}
  - {name: WIDE, type: compound, of: [IN_LEAD, not OPP], scope: at least 2 of V1-V4}
  - {name: CNT, type: count, need: 1, of: [WIDE, S_A]}
  - {name: TOP, type: compound, of: [CNT]}
statements:
  - {name: S_A, num: 2, ru: "А", short_ru: "А", parts: [WIDE]}
  - {name: S_B, num: 4, ru: "Б", short_ru: "Б", parts: [TOP], exclusions: [S_A]}
print_order: [S_A, S_B]
)yaml");
  const RuleBase& rb = Ok(r);
  // WIDE (5:1 after the inline IN_LEAD and OPP took no number in the program), S_A, CNT, TOP, S_B.
  std::vector<std::pair<int, int>> steps;
  for (const ProgramStep& s : WalkProgram(rb.StaticProgram)) steps.emplace_back(s.type, s.num);
  const int wide = 3, top = 4;
  // Each pair is a record type and a number, where 5 is a compound, 6 a count and 7 a statement.
  // The dependencies force a return to type 5 for TOP after the count, so records of one type
  // can't always stay together.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{5, wide}, {7, 2}, {6, 1}, {5, top}, {7, 4}}));
  EXPECT_EQ(rb.StaticProgram.Entries[1], wide) << "the program starts in type 5 without a switch";
  // IN_LEAD and OPP depend on the lead being evaluated ("this lead" and "opposite"), so they are
  // worked out inside WIDE and have no step of their own.
  EXPECT_EQ(rb.CompoundConds[1].Used, 0) << "inline compounds are not in the program";
  EXPECT_EQ(rb.CompoundConds[wide].Used, 1);
  EXPECT_EQ(rb.CountConds[1].Used, 1);
  // A 0 in the first entry ends the program before any step.
  EXPECT_EQ(rb.DynamicProgram.Entries[1], 0) << "an empty dynamics program";
}

TEST(Programs, DerivedPreferFewTypeSwitches) {
  // A node is a type, a number and the indexes of the nodes it reads, so {7, 4, {1}} must follow
  // {5, 1}. Taken in the listed order, the types 7, 5, 7, 5 would need four switches from the
  // initial type 5. The expected order needs one.
  std::vector<ProgramNode> nodes = {{7, 2, {}}, {5, 1, {}}, {7, 4, {1}}, {5, 2, {}}};
  const std::vector<int> order = DeriveProgramOrder(nodes);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2}));  // both compounds first (type 5 at the start)
  const auto p = EncodeProgram({{5, 1}, {5, 2}, {7, 2}, {7, 4}, {6, 3}});
  ASSERT_TRUE(p);
  // A positive entry is a record number, a negative one switches the type, and 0 ends the program.
  // The two compounds need no switch because type 5 is the starting type; -7 introduces statements
  // 2 and 4, and -6 introduces count 3.
  const std::vector<int> want = {1, 2, -7, 2, 4, -6, 3, 0};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(p->Entries[static_cast<int>(i) + 1], want[i]);
}

TEST(Programs, GivenRawProgramOfExactlyOneThousandEntries) {
  std::string entries;
  // Entry 1 means compound 1, here K. Repeating it fills the table to its last place, which leaves
  // no room for a closing 0.
  for (int i = 0; i < 1000; ++i) entries += std::string(i > 0 ? ", " : "") + "1";
  const CompileResult r = Compile("conditions:\n  - {name: K, type: compound, of: [F]}\n"
                                  "  - {name: F, type: feature, feature: ftSex, values: [1]}\n"
                                  "program: [" + entries + "]\n"
                                  "statements: [{name: S, ru: x, short_ru: x}]\nprint_order: [S]\n");
  const RuleBase& rb = Ok(r);
  EXPECT_EQ(rb.StaticProgram.Entries[1000], 1) << "no closing 0: the walk ends after entry 1000";
  EXPECT_EQ(WalkProgram(rb.StaticProgram).size(), 1000u);
  const CompileResult tooLong = Compile("program: [" + entries + ", 1]\n");
  EXPECT_TRUE(tooLong.diags.HasErrors());
}

TEST(Programs, GivenByNamesGetTheirTypeSwitches) {
  const CompileResult r = Compile(R"yaml(
conditions:
  - {name: F, type: feature, feature: ftSex, values: [1]}
  - {name: K, type: compound, of: [F]}
  - {name: N, type: count, need: 1, of: [K]}
statements:
  - {name: S, num: 2, ru: "А", short_ru: "А", parts: [N]}
print_order: [S]
program: [K, N, S]
)yaml");
  const RuleBase& rb = Ok(r);
  // K is compound 1 and needs no switch. N is reached by -6 and then 1, S by -7 and then 2, and
  // the closing 0 is added by the compiler.
  const std::vector<int> want = {1, -6, 1, -7, 2, 0};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rb.StaticProgram.Entries[static_cast<int>(i) + 1], want[i]);
}

TEST(Programs, TooManyEntriesAreRefused) {
  // Every free number of the compound and count tables and 30 statements: 1013 records and two switches.
  std::string yaml = "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1]}\n";
  // The loops add 895 compounds, 88 counts and 30 statements, which makes 1013 program records.
  // The single feature is read by them but takes no program step.
  for (int i = 0; i < 895; ++i) yaml += "  - {name: K" + std::to_string(i) + ", type: compound, of: [F]}\n";
  for (int i = 0; i < 88; ++i) yaml += "  - {name: N" + std::to_string(i) + ", type: count, need: 1, of: [F]}\n";
  yaml += "statements:\n";
  std::string order;
  for (int i = 0; i < 30; ++i) {
    yaml += "  - {name: S" + std::to_string(i) + ", ru: \"А\", short_ru: \"А\"}\n";
    order += std::string(i > 0 ? ", " : "") + "S" + std::to_string(i);
  }
  yaml += "print_order: [" + order + "]\n";
  const CompileResult r = Compile(yaml);
  // The message says that the static program has more than 1000 entries. The limit applies to
  // derived programs as well as to given ones.
  EXPECT_NE(r.diags.Format().find("программа статики: больше 1000 элементов"), std::string::npos) << r.diags.Format();
}

// ---- Groups, diagnoses.

TEST(Groups, OneGroupFillsEveryField) {
  // The first group has no num and takes 1, while the second asks for 3. C belongs to group 3 but
  // sets menu_group to 0, which separates its own group from its menu entry.
  const CompileResult r = Compile(R"yaml(
statements:
  - {name: A, num: 2, ru: "А", short_ru: "А"}
  - {name: B, num: 4, ru: "Б", short_ru: "Б"}
  - {name: C, num: 5, ru: "В", short_ru: "В", menu_group: 0}
print_order: [A, B, C]
groups:
  - {title: "Синусовый", members: [A, B]}
  - {title: "Оси", num: 3, members: [C]}
diagnoses: ["ИБС", {text: "ЭКС", code: 21}]
)yaml");
  const RuleBase& rb = Ok(r);
  const StatementGroupsRec& g = rb.StatementGroups;
  EXPECT_EQ(g.GroupNames[1].Str(), Ansi("Синусовый"));
  // GroupMembers is indexed by group and then by place, and holds statement numbers. Membership is
  // also stored in the statement's Group field and in StatementGroup, so a change to grouping has
  // to keep all three in step.
  EXPECT_EQ(g.GroupMembers[1][1], 2);
  EXPECT_EQ(g.GroupMembers[1][2], 4);
  EXPECT_EQ(g.GroupMembers[3][1], 5);
  EXPECT_EQ(rb.Statements[2].Group, 1);
  EXPECT_EQ(g.StatementGroup[4], 1);
  EXPECT_EQ(rb.Statements[5].Group, 3);
  EXPECT_EQ(g.StatementGroup[5], 0) << "menu_group overrides the menu entry only";
  EXPECT_EQ(g.PrintOrder[3], 5);
  // The print order ends with a 0 after its last statement.
  EXPECT_EQ(g.PrintOrder[4], 0);
  ASSERT_TRUE(r.compiled.diagnoses);
  // Diagnosis texts are stored in code page 866, unlike the group names above, which use the
  // Windows code page.
  EXPECT_EQ(r.compiled.diagnoses->texdia[1].Str(), codepage::Utf8ToOem866("ИБС"));
  EXPECT_EQ(r.compiled.diagnoses->ndia[2], 21);
  // Only two diagnoses are given. A slot after them keeps its own index as its code, so slot 3
  // holds 3.
  EXPECT_EQ(r.compiled.diagnoses->ndia[3], 3);
}

// ---- Validation: every error at the line of the fault.

struct ErrorCase {
  // Printed when a case fails, to tell which entry of the table it was.
  const char* what;
  // These sources start directly with text, so their lines count from 1 without the offset of the
  // raw strings.
  const char* yaml;
  const char* expect;  // a part of the "t.yaml:N: ..." line
};

const char* const kPrinted = "print_order: [S]\n";

TEST(Validation, ErrorsAtTheirLines) {
  const ErrorCase cases[] = {
      {"yaml syntax", "conditions:\n  - {name: F, type: feature\n", "t.yaml:3: ошибка YAML"},
      {"unknown key", "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1], colour: red}\n",
       "t.yaml:2: условие \"F\": неизвестный ключ \"colour\""},
      {"unknown name",
       "conditions:\n  - name: K\n    type: compound\n    of: [NOPE]\n",
       "t.yaml:4: неизвестное имя \"NOPE\""},
      {"dangling kind: a text as a member",
       "conditions:\n  - {name: K, type: compound, of: [T]}\ntexts:\n  - {name: T, side1: {ru: x}}\n",
       "t.yaml:2: \"T\" — текст"},
      {"duplicate name",
       "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1]}\n"
       "  - {name: F, type: feature, feature: ftSex, values: [2]}\n",
       "t.yaml:3: имя \"F\" уже определено в строке 2"},
      {"cycle",
       "conditions:\n  - {name: A, type: compound, of: [B]}\n  - {name: B, type: compound, of: [A]}\n",
       "цикл ссылок: A → B → A"},
      {"read before the program evaluates it",
       "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1]}\n  - {name: A, type: compound, of: [F]}\n"
       "  - {name: B, type: compound, of: [A]}\nprogram:\n  - B\n  - A\n",
       "t.yaml:6: программа статики: \"B\" читает \"A\" до того, как программа его вычисляет"},
      {"operator outside 1..5", "conditions:\n  - {name: V, type: value, column: pmHR, op: 6, limit: 40}\n",
       "t.yaml:2: \"V\": оператор сравнения вне 1..5"},
      {"form 2 with limit 0",
       "conditions:\n  - {name: C, type: column, a: pmR, b: pmS, form: ratio, op: \">\", limit: 0, scope: V1}\n",
       "t.yaml:2: \"C\": форма ratio с limit 0 делит на 0"},
      {"number beyond capacity", "conditions:\n  - {name: F, type: feature, num: 201, feature: ftSex, values: [1]}\n",
       "t.yaml:2: \"F\": номер 201 больше ёмкости таблицы (200)"},
      {"too many values", "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1, 2, 3, 4, 5]}\n",
       "t.yaml:2: условие \"F\": в списке \"values\" 5 элементов, допускается не более 4"},
      {"too many members", "conditions:\n  - {name: K, type: compound, of: [A, A, A, A, A, A]}\n",
       "допускается не более 5"},
      {"too many parts",
       "statements:\n  - {name: S, num: 2, ru: x, short_ru: x, parts: [F, F, F, F, F, F, F, F, F]}\n",
       "t.yaml:2: заключение \"S\": в списке \"parts\" 9 элементов, допускается не более 8"},
      {"need count above the list", "conditions:\n  - {name: F, type: feature, feature: tpTShape, values: [3], scope: \"at least 3 of V5, V6\"}\n",
       "t.yaml:2: условие \"F\": условие требует 3 отведений из 2"},
      {"feature value <= 0", "conditions:\n  - name: F\n    type: feature\n    feature: ftSex\n    values:\n      - 1\n      - 0\n",
       "t.yaml:7: условие \"F\": код 0 не больше 0 завершил бы список кодов"},
      {"per-lead column at whole-ECG scope", "conditions:\n  - {name: V, type: value, column: pmST, op: \">\", limit: 1}\n",
       "t.yaml:2: \"V\": столбец pmST есть только в отведениях"},
      {"shape code at whole-ECG scope", "conditions:\n  - {name: F, type: feature, feature: tpTShape, values: [3]}\n",
       "t.yaml:2: \"F\": код формы tpTShape есть только в отведениях"},
      {"this-lead member of a whole-ECG compound",
       "conditions:\n  - {name: V, type: value, column: pmST, op: \">\", limit: 1, scope: this lead}\n"
       "  - name: K\n    type: compound\n    of: [V]\n",
       "t.yaml:5: \"V\" (this lead) в составном \"K\", которое вычисляется по всей ЭКГ: столбец pmST"},
      {"string too long", "statements:\n  - {name: S, num: 2, ru: x, short_ru: \"Одиннадцать\"}\nprint_order: [S]\n",
       "t.yaml:2: заключение \"S\": текст \"Одиннадцать\" длиннее 10 байт (11)"},
      {"string not encodable", "statements:\n  - {name: S, num: 2, ru: \"Ритм 中\", short_ru: x}\nprint_order: [S]\n",
       "t.yaml:2: заключение \"S\": текст \"Ритм 中\" содержит знаки, которых нет в кодовой странице 1251"},
      {"recommendation outside the print order", "statements:\n  - {name: S, num: 2, ru: x, short_ru: x, urgency: 6}\n",
       "t.yaml:2: \"S\": рекомендация (urgency 6) вне порядка вывода"},
      {"statement 115", "statements:\n  - {name: S, num: 115, fixed_role: r, ru: x, short_ru: x}\n",
       "t.yaml:2: \"S\": запись 115 всегда остаётся пустой"},
      {"this-lead condition as a part",
       "conditions:\n  - {name: V, type: value, column: pmST, op: \">\", limit: 1, scope: this lead}\n"
       "statements:\n  - {name: S, num: 2, ru: x, short_ru: x, parts: [V]}\n",
       "t.yaml:4: заключение \"S\" читает \"V\": условие \"this lead\" вычисляется только внутри составного условия"},
      {"statics reading a change",
       "conditions:\n  - {name: CH, type: change, a: pmHR, op: \">\", limit: 5}\n  - {name: K, type: compound, of: [CH]}\n",
       "t.yaml:3: условие типа compound \"K\" читает \"CH\": это условие вычисляется только в динамике"},
      {"statics reading a dynamics compound",
       "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1]}\n"
       "  - {name: D, type: compound, set: dynamics, of: [F]}\n  - {name: K, type: compound, of: [D]}\n",
       "условие динамики (set: dynamics) не вычисляется в статике"},
      {"statement as a part",
       "statements:\n  - {name: A, num: 2, ru: x, short_ru: x}\n  - {name: S, num: 4, ru: x, short_ru: x, parts: [A]}\n",
       "t.yaml:3: \"A\" — заключение, а здесь нужно условие"},
      {"pair scope outside compounds",
       "conditions:\n  - {name: V, type: value, column: pmST, op: \">\", limit: 1, scope: \"pair V1, V2\"}\n",
       "t.yaml:2: \"V\": области \"pair\" и \"opposite\" допустимы только у составных условий"},
      {"unknown lead", "conditions:\n  - {name: V, type: value, column: pmST, op: \">\", limit: 1, scope: V7}\n",
       "t.yaml:2: условие \"V\": непонятная область отведений \"V7\""},
  };
  for (const ErrorCase& c : cases) {
    const CompileResult r = Compile(c.yaml);
    EXPECT_TRUE(r.diags.HasErrors()) << c.what;
    // All diagnostics are printed on failure, so that a changed wording can be told from a changed
    // line number.
    EXPECT_NE(r.diags.Format().find(c.expect), std::string::npos) << c.what << ":\n" << r.diags.Format();
  }
}

// Typos and shapes the source reader met as exceptions: each ends in a "file:line: what" error.
TEST(Validation, TyposInFlowMapsAreErrorsAtTheirLines) {
  // Without a space after the colon, YAML reads "name:B" as one key with no value. The record then
  // has no name, which is why the message shows "?". The last two cases fix only the line and
  // leave the wording open.
  const ErrorCase cases[] = {
      {"no space after a colon in a condition", "conditions:\n  - {name:B, type: feature}\n",
       "t.yaml:2: условие \"?\": неизвестный ключ \"name:B\" (после двоеточия нужен пробел)"},
      {"no space after a colon in a statement list", "statements: [{name:S1}]\n",
       "t.yaml:1: заключение \"?\": неизвестный ключ \"name:S1\" (после двоеточия нужен пробел)"},
      {"a flow map of bare words", "conditions:\n  - {a, b}\n", "t.yaml:2: условие \"?\": нет ключа \"name\""},
      {"a text side without its map", "texts:\n  - {name: T, side1: {when: [~, {x: 1}]}}\n", "t.yaml:2: "},
      {"a part without when", "statements:\n  - {name: S, ru: x, short_ru: x, parts: [{weak: true}]}\n", "t.yaml:2: "},
  };
  for (const ErrorCase& c : cases) {
    const CompileResult r = Compile(c.yaml);
    EXPECT_TRUE(r.diags.HasErrors()) << c.what;
    EXPECT_NE(r.diags.Format().find(c.expect), std::string::npos) << c.what << ":\n" << r.diags.Format();
  }
}

// A base without statements would give every ECG the norm line.
TEST(Validation, SourceWithoutStatementsIsRefused) {
  for (const char* yaml : {"", "# nothing\n", "conditions:\n  - {name: F, type: feature, feature: ftSex, values: [1]}\n"}) {
    const CompileResult r = Compile(yaml);
    EXPECT_NE(r.diags.Format().find("t.yaml:1: в исходном тексте нет ни одного заключения"), std::string::npos)
        << "[" << yaml << "]\n" << r.diags.Format();
  }
}

// Compounds nested inside their compounds use the engine's stack of 16; one more would write
// "***** зацикливание STEKa" into the conclusion.
std::string NestedCompounds(int depth) {
  std::string y = "conditions:\n  - {name: F, type: feature, feature: tpTShape, values: [3], scope: this lead}\n";
  // C1 is evaluated over all leads and holds C2 as a member; C2 .. C<depth> are "this lead" members.
  for (int k = depth; k >= 1; --k) {
    // The deepest compound reads the feature F, and each other one reads the next deeper compound.
    // With depth 2 this gives C2 of [F] and C1 of [C2].
    const std::string member = k == depth ? "F" : "C" + std::to_string(k + 1);
    // C1 alone covers all leads, because a statement can't take a "this lead" condition as a part.
    // The others must be "this lead" to be evaluated inside their parent, which is what uses the
    // stack.
    y += "  - {name: C" + std::to_string(k) + ", type: compound, of: [" + member + "], scope: " +
         (k == 1 ? "all" : "this lead") + "}\n";
  }
  return y + "statements:\n  - {name: S, ru: x, short_ru: x, parts: [C1]}\nprint_order: [S]\n";
}

TEST(Validation, CompoundsNestedDeeperThanTheEngineStackAreRefused) {
  // C1 .. C17: sixteen compound members below C1, the most the stack holds.
  const CompileResult fits = Compile(NestedCompounds(17));
  EXPECT_FALSE(fits.diags.HasErrors()) << fits.diags.Format();
  const CompileResult deep = Compile(NestedCompounds(18));
  ASSERT_TRUE(deep.diags.HasErrors());
  const std::string f = deep.diags.Format();
  // C1 is written last, on line 20; the chain is reported once, at its outermost compound.
  EXPECT_NE(f.find("t.yaml:20: составные условия вложены на 17 уровней, движок вычисляет не более 16: C1 → C2 → "), std::string::npos) << f;
  // The chain that starts at C2 has sixteen compounds below it and fits, so it must not produce a
  // report of its own.
  EXPECT_EQ(f.find("вложены на 16 уровней"), std::string::npos) << f;
}

TEST(Validation, Warnings) {
  const CompileResult r = Compile(R"yaml(
statements:
  - {name: A, num: 2, ru: "Ритм", short_ru: " "}
  - {name: B, num: 4, ru: "Ось", short_ru: "Ось"}
print_order: [A]
)yaml");
  // Warnings appear in the formatted text but don't count as errors, so this source still
  // compiles. A short name of one blank is treated as empty, and B is warned about because the
  // print order lists only A.
  EXPECT_FALSE(r.diags.HasErrors()) << r.diags.Format();
  const std::string f = r.diags.Format();
  EXPECT_NE(f.find("t.yaml:3: предупреждение: \"A\": пустое краткое имя short_ru"), std::string::npos) << f;
  EXPECT_NE(f.find("t.yaml:4: предупреждение: \"B\": заключения нет в порядке вывода, оно никогда не печатается"),
            std::string::npos)
      << f;
}

TEST(Validation, RecordFieldsFromTheSource) {
  const CompileResult r = Compile(R"yaml(
conditions:
  - {name: QT, type: column, a: pmQT, b: pmHR, form: weighted, op: ">=", limit: -0.00175, margin: 0.555}
  - {name: ST, type: value, column: pmST, op: differs, limit: 0.5, scope: "at least 2 of II, III, aVF"}
  - {name: K, type: compound, combine: strong, of: [ST, not QT], name_ru: "Подъём", name_en: "Rise"}
statements: [{name: S, ru: x, short_ru: x}]
print_order: [S]
)yaml");
  const RuleBase& rb = Ok(r);
  // Words and signs become codes: "weighted" is form 4, ">=" is operator 4, "differs" is operator
  // 5 and "strong" is combine 5.
  EXPECT_EQ(rb.ColumnConds[1].Form, 4);
  EXPECT_EQ(rb.ColumnConds[1].Op, 4);
  EXPECT_DOUBLE_EQ(rb.ColumnConds[1].Limit, -0.00175);
  EXPECT_NEAR(rb.ColumnConds[1].Margin, 0.555, 1e-12);
  // QT has no scope key, so it applies to the whole ECG.
  EXPECT_EQ(rb.ColumnConds[1].Scope, 0);
  EXPECT_EQ(rb.ColumnConds[1].Ecg, 1);
  const ValueCondRec& v = rb.ValueConds[1];
  EXPECT_EQ(v.Op, 5);
  EXPECT_EQ(v.Scope, 7);
  EXPECT_EQ(v.NeedCount, 2);
  // The evaluated leads II, III, aVF are stored as 2, 3, 6, and a 0 after them ends the list.
  EXPECT_EQ(v.EvalLeads[3], 6);
  EXPECT_EQ(v.EvalLeads[4], 0);
  const CompoundCondRec& k = rb.CompoundConds[1];
  EXPECT_EQ(k.Combine, 5);
  // Members keep their source order: type 2 is the value condition ST and type 3 the column
  // condition QT. The "not" is stored apart from the member, in SubNot at the same place, and the
  // 0 in SubTypes[3] ends the list.
  EXPECT_EQ(k.SubTypes[1], 2);
  EXPECT_EQ(k.SubTypes[2], 3);
  EXPECT_EQ(k.SubNot[1], 0);
  EXPECT_EQ(k.SubNot[2], 1);
  EXPECT_EQ(k.SubTypes[3], 0);
  EXPECT_EQ(k.NameRu.Str(), Ansi("Подъём"));
  EXPECT_EQ(k.Ecg, 1);
}

}  // namespace
}  // namespace veltrum::rules

// The dynamics section written by the conclusion writer of the current ECG in a comparison
// (CompareMode 2): the earlier ECG's measurement record and level snapshot are set directly, the rule
// bases are small compiled sources, the conclusion file is compared line by line (UTF-8 here).
#include "interpretation/conclusion/dynamics_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/dynamics_presence.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "tests/archive/temp_archive.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TempArchive;
using testing::TestRules;
using testing::ZaklCapture;
using Lines = std::vector<std::string>;

// SA and SB form a group; SA comes with a gate and an appearance sub-condition in the dynamics table,
// SB without. GATE, SUB1 and MANY (a lead count) are set through their columns. ST68 is an ST-T
// dynamics statement whose part finds the leads of the ST/T table.
const char* kDynamicsSource = R"yaml(
conditions:
  - {name: A_ON, type: value, column: pmSokolow, op: ">", limit: 0}
  - {name: B_ON, type: value, column: pmSysIndex, op: ">", limit: 0}
  - {name: URG_ON, type: value, column: pmPQMax, op: ">", limit: 0}
  - {name: GATE, type: value, column: pmAge, op: ">", limit: 0}
  - {name: SUB1, type: value, column: pmDays, op: ">", limit: 0}
  - {name: MANY, type: value, column: pmQ, op: ">", limit: 0, scope: "at least 1 of all"}
  - {name: INC, type: value, column: pmHRMin, op: ">", limit: 0}
  - {name: DEC, type: value, column: pmHRMax, op: ">", limit: 0}
  - {name: NO_REMARKS, num: 26, fixed_role: "no quantity remarks", type: compound, set: dynamics, of: [DEC, INC]}
  - {name: STCH, type: change, a: pmST, op: differs, limit: 0.2, scope: "at least 1 of V2, V3"}
  - {name: P_SA, type: presence, statements: [SA], presence: present}
statements:
  - {name: SA, ru: "Находка А", en: "Finding A", urgency: 1, parts: [A_ON], attached: [TA, TB]}
  - {name: SB, ru: "Находка Б", en: "Finding B", urgency: 1, parts: [B_ON]}
  - {name: SURG, ru: "Острое", en: "Acute", urgency: 5, parts: [URG_ON]}
  - {name: ST68, num: 68, fixed_role: "ST-T dynamics", ru: "Динамика ST", en: "ST dynamics", mark: dynamics,
     parts: [{when: STCH, zone: anterior}]}
texts:
  - {name: TA, place: before, side1: {ru: "впервые", en: "new", when: [A_ON]}}
  - {name: TB, side1: {ru: "(стойко)", en: "(lasting)", when: [A_ON]}}
print_order: [SA, SB, SURG, ST68]
groups: [{title: "Пара", members: [SA, SB]}]
remarks: [{text: "частота находок", statements: [SA, SB], increase: INC, decrease: DEC}]
dynamics_table:
  - {statement: SA, gate: {when: GATE, mode: ignore}, appear: [{when: SUB1, value: 3}]}
  - {statement: SB}
)yaml";

Lines Utf8Lines(const std::vector<std::string>& ansi) {
  Lines out;
  for (const std::string& l : ansi) out.push_back(codepage::Ansi1251ToUtf8(l));
  return out;
}

const std::string kHeading = "            По сравнению с ЭКГ  N 7  от 04.03.2025";

class Dynamics : public ::testing::Test {
 protected:
  explicit Dynamics(const char* source = kDynamicsSource) : archive_(8), rules_(source) {
    db_.SetUSPath(archive_.Dir());
    db_.SetDBPath(archive_.Dir());
    SetMainDB(&db_);
    db_.Pacient4Di().SetPacientNum(7);
    db_.Pacient4Di().SetInputDate(EncodeDate(2025, 3, 4));
    AnalysisGlobals& g = Glob();
    g.ShowNorma = false;
    g.RuleLoadError = 0;
    g.VerificationMode = false;
    g.CurZaklu = Zaklu{};
    g.CurMeas = g.PrevMeas = Intervals();
    Arrays().Css = 70;
  }
  ~Dynamics() override {
    SetMainDB(nullptr);
    Glob().CompareMode = 0;
  }
  static TMeasRec Intervals() {
    return MeasBuilder().Set("pmHR", 70).Set("pmPQ", 0.16).Set("pmPDur", 0.1).Set("pmQRS", 0.09).Set("pmQT", 0.38)
        .Set("pmAxis", 40);
  }
  void Cur(const char* column, double v) { Glob().CurMeas = MeasBuilder(Glob().CurMeas).Set(column, v); }
  void Prev(int s, int level) { ConclusionWriter().PrevLevelSnapshot.Levels[s] = static_cast<std::uint8_t>(level); }
  // The conclusion file after "1" and one run of the writer for the current ECG.
  Lines Build() {
    ZaklCapture zakl;
    Glob().ZaklFile.WriteLine("1");
    Glob().CompareMode = 2;
    BuildConclusion();
    return Utf8Lines(zakl.Lines());
  }
  // The lines the dynamics wrote after its interval line, up to its tail " без динамики" / "7".
  Lines Changes() {
    const Lines file = Build();
    const auto one = std::find(file.begin(), file.end(), kHeading);
    if (one == file.end() || file.end() - one < 4) return {"(no heading)"};
    Lines out(one + 4, file.end());
    const auto seven = std::find(out.begin(), out.end(), "7");
    out.erase(seven, out.end());
    return out;
  }
  int Num(const char* name) const { return rules_.Num(name); }

  TempArchive archive_;
  TVeltrumECG_DB db_;
  TestRules rules_;
};

TEST_F(Dynamics, IdenticalEcgsGiveAnEmptySectionAndLowerTheUrgency) {
  EXPECT_EQ(Build(), (Lines{"1", "8", "3", kHeading, "0", "", "1", " без динамики", "7"}));
  EXPECT_EQ(Glob().CurZaklu.cito, 0);

  // An urgent finding in both ECGs: nothing changed, so the urgency goes down to 4 and " Cito" is
  // not written.
  Cur("pmPQMax", 1);
  Prev(Num("SURG"), 4);
  EXPECT_EQ(Build(), (Lines{"1", "1", "-Острое", "0", "8", "3", kHeading, "0", "", "1", " без динамики", "7", "3", "3",
                            "9", "10", "3", "-Показать врачу  "}));
  EXPECT_EQ(Glob().CurZaklu.cito, 4);

  // An appearance beside it keeps the urgency 5.
  Cur("pmSokolow", 1);
  EXPECT_EQ(Build(), (Lines{"1", "1", "-впервые Находка А (стойко)", "0", "1", "-Острое", "0", "8", "3", kHeading, "0",
                            "", "1", "-Отмеч. появление впервые Находка А (стойко)", "7", "2", " Cito", "3", "3",
                            "9", "10", "3", "-Срочно показать врачу "}));
  EXPECT_EQ(Glob().CurZaklu.cito, 5);
}

// The lead-ins stay Russian in an English conclusion, the phrase and its texts follow the language.
// Dynamics rules that failed to load claim no "без динамики" and leave the urgency alone.
TEST_F(Dynamics, EnglishAndMissingDynamicsRules) {
  Glob().RusConclusion = false;
  Cur("pmSokolow", 1);
  EXPECT_EQ(Changes(), (Lines{"-Отмеч. появление new Finding A (lasting)"}));

  Glob().RusConclusion = true;
  Glob().CurMeas = MeasBuilder(Intervals()).Set("pmPQMax", 1);
  Prev(Num("SURG"), 4);
  Rules().DynamicsFailed = true;
  const Lines file = Build();
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(Lines(file.end() - 10, file.end()),
            (Lines{"-Правила динамики не загружены: изменения заключения не оценивались", "7", "2", " Cito", "3", "3",
                   "9", "10", "3", "-Срочно показать врачу "}));
  EXPECT_EQ(Glob().CurZaklu.cito, 5);
}

// The earlier ECG has PQ 0.16, P 0.10, QRS 0.09 (0.125 in the last row), QT 0.38, rate 70, axis 40.
TEST_F(Dynamics, IntervalLine) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, double>> current;
    double earlierQrs;
    std::string line;
  };
  const Row rows[] = {
      {"all six", {{"pmPQ", 0.18}, {"pmPDur", 0.12}, {"pmQRS", 0.07}, {"pmQT", 0.4}, {"pmHR", 80}, {"pmAxis", 43}}, 0.09,
       "PQ +0.02   P +0.02   QRS -0.02   QT +0.02   ЧСС +10   Эл.о + 3"},
      {"a PQ of 0 now hides PQ and P", {{"pmPQ", 0}, {"pmPDur", 0.12}, {"pmQT", 0.36}}, 0.09, "   QT -0.02"},
      {"a P of 0 hides only P", {{"pmPQ", 0.2}, {"pmPDur", 0}}, 0.09, "PQ +0.04"},
      {"an axis change of 2 is not written", {{"pmAxis", 42}}, 0.09, ""},
      {"an axis change of -3 is", {{"pmAxis", 37}, {"pmHR", 65}}, 0.09, "   ЧСС  -5   Эл.о  -3"},
      {"three-digit rate", {{"pmHR", 180}}, 0.09, "   ЧСС +110"},
      // 0.100 - 0.125 is -0.02499999... as a double, -0.0250000004 as a single-precision number.
      {"single precision", {{"pmQRS", 0.1}}, 0.125, "   QRS -0.03"},
  };
  for (const Row& r : rows) {
    Glob().CurMeas = Intervals();
    Glob().PrevMeas = MeasBuilder(Intervals()).Set("pmQRS", r.earlierQrs);
    for (const auto& [column, v] : r.current) Cur(column, v);
    const Lines file = Build();
    ASSERT_GE(file.size(), 7u) << r.name;
    EXPECT_EQ(Lines(file.begin() + 1, file.begin() + 7), (Lines{"8", "3", kHeading, "0", r.line, "1"})) << r.name;
  }
  Glob().CurMeas = MeasBuilder(Intervals()).Set("pmPQ", 0.2);
  Glob().PrevMeas = MeasBuilder(Intervals()).Set("pmPQ", 0);
  EXPECT_EQ(Build()[5], "") << "a PQ of 0 in the earlier ECG hides PQ and P";
}

TEST_F(Dynamics, PacemakerRemarks) {
  struct Row {
    double hr, prevHr, episodeHr;
    bool english;
    Lines remark;
    int statement;
  };
  const Lines tachy = {"- отмечается появление Тахикардии. Исключить ошибку кардиостимуляции", "   ЧСС +10"};
  const Lines brady = {"- отмечается появление Брадикардии. Исключить ошибку кардиостимуляции", "   ЧСС -10"};
  const Row rows[] = {
      {99, 90, 0, false, {}, 0},        // +9: no remark
      {90, 80, 0, false, tachy, 28},    // +10 at 90 per minute
      {90, 80, 0, true, tachy, 28},     // Russian in English too
      {89, 79, 0, false, {}, 0},        // below 90
      {89, 79, 95, false, tachy, 28},   // the episode rate counts
      {50, 60, 0, false, brady, 29},    // -10 at 50 per minute
      {51, 61, 0, false, {}, 0},        // above 50
      {50, 59, 0, false, {}, 0},        // -9
  };
  for (const Row& r : rows) {
    Glob().RusConclusion = !r.english;
    Glob().CurMeas = MeasBuilder().Set("pmHR", r.hr).Set("pmEpisodeHR", r.episodeHr).Set("pmSokolow", 1);
    Glob().PrevMeas = MeasBuilder().Set("pmHR", r.prevHr).Set("ftDiagnosis2", 21);
    Glob().CurZaklu.zakl[1] = 9;
    Lines expected = {"1"};
    expected.insert(expected.end(), r.remark.begin(), r.remark.end());
    if (r.statement != 0) {
      for (const char* l : {"2", "Cito", "7", "3", "3", "9", "10", "3"}) expected.push_back(l);
      expected.push_back(r.english ? "-Immediately show to the doctor " : "-Срочно показать врачу ");
    } else {
      expected.push_back("7");
    }
    EXPECT_EQ(Build(), expected) << r.hr << " " << r.prevHr;
    EXPECT_EQ(Glob().CurZaklu.zakl[1], r.statement) << "written into the first result code directly";
    EXPECT_EQ(ConclusionWriter().ResultCodeCount, 0) << "without counting it";
    EXPECT_EQ(Glob().CurZaklu.cito, r.statement != 0 ? 5 : 0);
    if (r.statement != 0) {
      EXPECT_EQ(Truth().Truth.Levels[r.statement], 5);
    }
  }
}

// Statement SA appears (level 4 now, 0 before) or disappears (0 now, 4 before) under the gate and the
// sub-condition of its table entry.
TEST_F(Dynamics, GatesAndSubConditionsOfTheTable) {
  const int sa = Num("SA");
  const std::string appeared = "-Отмеч. появление впервые Находка А (стойко)";
  struct Row {
    const char* name;
    int gateMode;
    double gate;   // pmAge: the gate holds when above 0
    double sub;    // pmDays: the sub-condition holds when above 0
    int subValue;  // value of sub-condition 1
    int subNot;
    int prevLevel, nowOn;
    bool written;
  };
  const Row rows[] = {
      {"no gate", 2, 0, 0, 3, 0, 0, 1, true},
      {"mode 0, gate does not hold", 0, 0, 0, 3, 0, 0, 1, false},
      {"mode 0, gate holds", 0, 1, 0, 3, 0, 0, 1, true},
      {"mode 1, gate holds", 1, 1, 0, 3, 0, 0, 1, false},
      {"mode 1, gate does not hold", 1, 0, 0, 3, 0, 0, 1, true},
      {"sub-condition of value 3 holds", 2, 0, 1, 3, 0, 0, 1, true},
      {"sub-condition of value 1 holds", 2, 0, 1, 1, 0, 0, 1, false},
      {"inverted sub-condition of value 1 holds", 2, 0, 0, 1, 1, 0, 1, false},
      {"inverted sub-condition does not hold", 2, 0, 1, 1, 1, 0, 1, true},
      {"present weakly before", 2, 0, 0, 3, 0, 2, 1, false},
      {"level 1 before", 2, 0, 0, 3, 0, 1, 1, true},
      {"disappeared", 2, 0, 0, 3, 0, 4, 0, true},
      {"disappeared, gate closed", 0, 0, 0, 3, 0, 4, 0, false},
      {"level 3 before", 2, 0, 0, 3, 0, 3, 0, false},
  };
  for (const Row& r : rows) {
    DynamicsTableRec& t = Rules().DynamicsTable;
    t.GateMode[1] = static_cast<std::int16_t>(r.gateMode);
    t.Values[1][2] = static_cast<std::int16_t>(r.subValue);
    t.SubNot[1][1] = static_cast<std::int16_t>(r.subNot);
    Glob().CurMeas = MeasBuilder(Intervals()).Set("pmAge", r.gate).Set("pmDays", r.sub).Set("pmSokolow", r.nowOn);
    ConclusionWriter().PrevLevelSnapshot = LevelSnapshot{};
    Prev(sa, r.prevLevel);
    ConclusionWriter().PrevLevelSnapshot.RefResults[Num("TA")][1] = 1;  // the earlier ECG's texts: TA only
    const std::string line = r.nowOn ? appeared : "-Не регистрируется впервые Находка А";
    EXPECT_EQ(Changes(), r.written ? Lines{line} : Lines{" без динамики"}) << r.name;
  }
}

// A gate or sub-condition that holds in several leads has a truth byte above 1 (the lead count):
// neither "exactly 1" nor 0.
// A gate or sub-condition that holds in several leads has a truth byte above 1 (the lead count):
// neither "exactly 1" nor 0.
TEST_F(Dynamics, LeadCountsAreNeitherOneNorZero) {
  DynamicsTableRec& t = Rules().DynamicsTable;
  struct Row {
    const char* name;
    const char* gate;
    int mode;
    const char* sub;
    bool written;
  };
  const Row rows[] = {
      {"gate of one lead, mode 1", "GATE", 1, "SUB1", false},
      {"gate of two leads, mode 1", "MANY", 1, "SUB1", true},
      {"gate of two leads, mode 0", "MANY", 0, "SUB1", true},
      {"sub-condition of value 1 in one lead", "GATE", 2, "GATE", false},
      {"sub-condition of value 1 in two leads", "GATE", 2, "MANY", true},
  };
  for (const Row& r : rows) {
    t.GateMode[1] = static_cast<std::int16_t>(r.mode);
    t.GateNum[1] = static_cast<std::int16_t>(Num(r.gate));
    t.SubNums[1][1] = static_cast<std::int16_t>(Num(r.sub));
    t.Values[1][2] = 1;
    Glob().CurMeas = MeasBuilder(Intervals()).Set("pmQ", "V1, V2", 1).Set("pmSokolow", 1).Set("pmAge", 1);
    const Lines expected = r.written ? Lines{"-Отмеч. появление впервые Находка А (стойко)"} : Lines{" без динамики"};
    EXPECT_EQ(Changes(), expected) << r.name;
    EXPECT_EQ(Truth().Truth.Cond2[Num("MANY")], 2) << r.name;
  }
}

TEST_F(Dynamics, GroupPartnerReplacesTheStatement) {
  const int sa = Num("SA"), sb = Num("SB");
  struct Row {
    const char* name;
    int prevA, nowA, prevB, nowB;
    double sub;  // SA's appearance sub-condition (value 3) holds
    Lines changes;
  };
  const Row rows[] = {
      {"A gone, B came: a replacement both ways", 4, 0, 0, 1, 0, {" без динамики"}},
      {"A gone, B stays", 4, 0, 4, 1, 0, {"-Не регистрируется Находка А (стойко)"}},
      {"A alone gone", 4, 0, 0, 0, 0, {"-Не регистрируется Находка А (стойко)"}},
      {"A came, B gone", 0, 1, 4, 0, 0, {" без динамики"}},
      {"A came with a value, B gone", 0, 1, 4, 0, 1, {"-Отмеч. появление впервые Находка А (стойко)"}},
      {"B gone, A stays", 4, 1, 4, 0, 0, {"-Не регистрируется Находка Б"}},
  };
  for (const Row& r : rows) {
    Glob().CurMeas = MeasBuilder(Intervals()).Set("pmSokolow", r.nowA).Set("pmSysIndex", r.nowB).Set("pmDays", r.sub);
    ConclusionWriter().PrevLevelSnapshot = LevelSnapshot{};
    ConclusionWriter().PrevLevelSnapshot.RefResults[Num("TB")][1] = 1;
    Prev(sa, r.prevA);
    Prev(sb, r.prevB);
    EXPECT_EQ(Changes(), r.changes) << r.name;
  }
}

TEST_F(Dynamics, QuantityRemarks) {
  const int sa = Num("SA"), sb = Num("SB");
  struct Row {
    const char* name;
    int prevA, prevB, nowA;
    double inc, dec, both;  // both: NO_REMARKS (INC and DEC) holds
    Lines changes;
  };
  const std::string more = "-Увеличилась частота находок", less = "-Снизилась частота находок";
  const std::string came = "-Отмеч. появление впервые Находка А (стойко)";
  const Row rows[] = {
      {"increase", 0, 0, 1, 1, 0, 0, {came, more}},
      {"increase, but B was there weakly", 0, 1, 1, 1, 0, 0, {came}},
      {"increase without its condition", 0, 0, 1, 0, 0, 0, {came}},
      {"decrease", 4, 0, 0, 0, 1, 0, {"-Не регистрируется Находка А", less}},
      {"decrease of a weak one", 0, 2, 0, 0, 1, 0, {less}},
      {"compound 26 holds", 0, 2, 0, 1, 1, 1, {" без динамики"}},
  };
  for (const Row& r : rows) {
    Glob().CurMeas = MeasBuilder(Intervals()).Set("pmSokolow", r.nowA).Set("pmHRMin", r.inc).Set("pmHRMax", r.dec);
    ConclusionWriter().PrevLevelSnapshot = LevelSnapshot{};
    Prev(sa, r.prevA);
    Prev(sb, r.prevB);
    EXPECT_EQ(Changes(), r.changes) << r.name;
  }
}

// The ST/T table of lead V3 (V2 holds the change condition too, with a change too small to show).
TEST_F(Dynamics, StTTableMarksLargeChanges) {
  struct Row {
    double before, now;
    const char* row;  // nullptr: not marked, no table
  };
  const Row rows[] = {
      {1.0, 1.6, " V3 | 1.0| 1.6|    |    |    |    |"},    // |d| 0.6 > 0.5 and > 0.2
      {-1.0, -1.3, nullptr},                                  // |d| 0.3
      {4.0, 4.6, nullptr},                                    // 0.6 is not above 4.0 / 6
      {2.0, 2.45, " V3 | 2.0| 2.5|    |    |    |    |"},    // 0.45 >= 0.4 and > 2.0 / 6
      {3.0, 3.45, nullptr},                                   // 0.45 is below 3.0 / 6
      {-3.0, -3.45, " V3 |-3.0|-3.5|    |    |    |    |"},  // kept as written: e / 6 passes for e < 0
      {-3.0, -2.55, " V3 |-3.0|-2.5|    |    |    |    |"},
  };
  for (const Row& r : rows) {
    Glob().CurMeas = MeasBuilder(Intervals()).Set("pmST", "V2", -1.3).Set("pmST", "V3", r.now);
    Glob().PrevMeas = MeasBuilder(Intervals()).Set("pmST", "V2", -1.0).Set("pmST", "V3", r.before);
    Lines expected = {"1", "-Динамика ST передней обл.", "0"};
    if (r.row != nullptr)
      expected.insert(expected.end(), {"0", "Отв.|   ST    |    T+   |    T-   |",
                                       "    |было|стал|было|стал|было|стал|", r.row, "1"});
    EXPECT_EQ(Changes(), expected) << r.before << " -> " << r.now;
  }
}

// Both T columns and two leads: the columns without a marked change stay blank, a lead without one
// leaves the table.
TEST_F(Dynamics, StTTableColumns) {
  Glob().CurMeas = MeasBuilder(Intervals()).Set("pmST", "V2, V3", 0.3).Set("pmTPlus", "V2", 2.5).Set("pmTMinus", "V3", -1.0);
  Glob().PrevMeas = MeasBuilder(Intervals()).Set("pmTPlus", "V2", 1.5).Set("pmTMinus", "V3", -0.2);
  EXPECT_EQ(Changes(), (Lines{"1", "-Динамика ST передней обл.", "0", "0", "Отв.|   ST    |    T+   |    T-   |",
                              "    |было|стал|было|стал|было|стал|", " V2 |    |    | 1.5| 2.5|    |    |",
                              " V3 |    |    |    |    |-0.2|-1.0|", "1"}));
}

// The presence condition P_SA over statement SA, level L and a mark in zone 2 (inferior), in the
// current ECG or the earlier one.
TEST_F(Dynamics, PresenceModes) {
  const int sa = Num("SA"), p = Num("P_SA");
  struct Row {
    const char* name;
    int presence, useZones, which, level, mark, listedZone;
    bool holds;
  };
  const Row rows[] = {
      {"absent: level 1", 0, 0, 1, 1, 0, 2, true},
      {"absent: level 2", 0, 0, 1, 2, 0, 2, false},
      {"present: level 3", 1, 0, 1, 3, 0, 2, false},
      {"present: level 4", 1, 0, 1, 4, 0, 2, true},
      {"absent or excluded: level 3", 2, 0, 1, 3, 0, 2, true},
      {"absent or excluded: level 4", 2, 0, 1, 4, 0, 2, false},
      {"present or excluded: level 1", 3, 0, 1, 1, 0, 2, false},
      {"present or excluded: level 2", 3, 0, 1, 2, 0, 2, true},
      {"absent in the zone: marked there", 0, 1, 1, 4, 1, 2, false},
      {"absent in the zone: marked elsewhere", 0, 1, 1, 4, 1, 3, true},
      {"absent in the zone: level 1", 0, 1, 1, 1, 1, 2, true},
      {"present in the zone: marked there", 1, 1, 1, 4, 1, 2, true},
      {"present in the zone: level 3", 1, 1, 1, 3, 1, 2, false},
      {"present in the zone: not marked", 1, 1, 1, 4, 0, 2, false},
      {"absent or excluded in the zone: level 3", 2, 1, 1, 3, 1, 2, true},
      {"absent or excluded in the zone: marked, level 4", 2, 1, 1, 4, 2, 2, false},
      {"present or excluded in the zone: a weak mark counts", 3, 1, 1, 2, 3, 2, true},
      {"earlier ECG: present", 1, 0, 0, 4, 0, 2, true},
      {"earlier ECG: present in the zone", 1, 1, 0, 4, 1, 2, true},
      {"earlier ECG: not marked there", 1, 1, 0, 4, 1, 3, false},
      {"zone beyond the table", 1, 1, 1, 4, 1, 9, false},
      {"presence beyond the table", 4, 0, 1, 4, 0, 2, false},
      {"negative presence", -1, 0, 1, 1, 0, 2, false},
  };
  for (const Row& r : rows) {
    PresenceCondRec& rec = Rules().PresenceConds[p];
    rec.Presence = static_cast<std::int16_t>(r.presence);
    rec.UseZones = static_cast<std::uint8_t>(r.useZones);
    rec.WhichEcg = static_cast<std::uint8_t>(r.which);
    rec.Zones.Fill(0);
    rec.Zones[1] = static_cast<std::int16_t>(r.listedZone);
    RuleTruthState& t = Truth();
    LevelSnapshot& prev = ConclusionWriter().PrevLevelSnapshot;
    t.Truth.Levels[sa] = prev.Levels[sa] = 0;
    t.StatementZones[sa].Fill(0);
    prev.Zones[sa].Fill(0);
    (r.which == 1 ? t.Truth.Levels[sa] : prev.Levels[sa]) = static_cast<std::uint8_t>(r.level);
    (r.which == 1 ? t.StatementZones[sa][2] : prev.Zones[sa][2]) = static_cast<std::uint8_t>(r.mark);
    t.Truth.Cond10[p] = 7;
    SelectCondition(10, p);
    EvalDynamicsGroup();
    EXPECT_EQ(t.Truth.Cond10[p], r.holds ? 1 : 0) << r.name;
  }
}

// The first five statements count, the list ending at the first entry that is not positive; a
// statement number beyond the statements is passed over; the result goes to the record's number.
TEST_F(Dynamics, PresenceListAndNumber) {
  const int sa = Num("SA"), sb = Num("SB"), p = Num("P_SA");
  PresenceCondRec& rec = Rules().PresenceConds[p];
  Truth().Truth.Levels[sb] = 4;
  struct Row {
    const char* name;
    std::vector<int> statements;
    bool holds;
  };
  const Row rows[] = {
      {"second listed", {sa, sb}, true},
      {"after the end of the list", {sa, 0, sb}, false},
      {"sixth", {sa, sa, sa, sa, sa, sb}, false},
      {"beyond the statements", {500, -3, sb}, false},
      {"beyond the statements, then present", {500, sb}, true},
  };
  for (const Row& r : rows) {
    rec.StatementNums.Fill(0);
    for (std::size_t i = 0; i < r.statements.size(); ++i)
      rec.StatementNums[static_cast<int>(i) + 1] = static_cast<std::int16_t>(r.statements[i]);
    SelectCondition(10, p);
    EvalDynamicsGroup();
    EXPECT_EQ(Truth().Truth.Cond10[p], r.holds ? 1 : 0) << r.name;
  }
  rec.Num = 76;  // beyond the 75 conditions of type 10: nothing stored
  Truth().Truth.Cond10.Fill(0);
  SelectCondition(10, p);
  EvalDynamicsGroup();
  EXPECT_EQ(std::count(Truth().Truth.Cond10.begin(), Truth().Truth.Cond10.end(), 0), 75);
}

// Numbers of the rule files beyond their tables are passed over: the table's statement above 115, a
// group above 45, group members and remark statements outside 1..115, attached texts above 40, gate
// and remark condition types without a truth area.
TEST_F(Dynamics, NumbersBeyondTheTablesArePassedOver) {
  const int sa = Num("SA"), sb = Num("SB");
  RuleBase& rb = Rules();
  const int group = rb.Statements[sa].Group;
  ASSERT_GT(group, 0);
  rb.DynamicsTable.Statement[3] = 116;
  rb.DynamicsTable.Statement[4] = 32000;
  rb.StatementGroups.GroupMembers[group][3] = 300;
  rb.StatementGroups.GroupMembers[group][4] = -2;
  rb.Statements[sa].AttachedRefs[3] = 41;
  rb.Statements[sa].AttachedRefs[4] = 255;
  rb.DynamicsRemarks[1].Words[3] = 400;
  rb.DynamicsRemarks[1].Words[4] = -1;
  Glob().CurMeas = MeasBuilder(Intervals()).Set("pmSokolow", 1).Set("pmHRMin", 1);
  EXPECT_EQ(Changes(), (Lines{"-Отмеч. появление впервые Находка А (стойко)", "-Увеличилась частота находок"}));

  rb.DynamicsRemarks[1].Words[6] = 4;  // a type-4 condition never holds in a remark
  EXPECT_EQ(Changes(), (Lines{"-Отмеч. появление впервые Находка А (стойко)"}));

  // B gone while A came: A's appearance is a replacement in their group; B's group is beyond the
  // groups, so its disappearance is not.
  rb.Statements[sb].Group = 46;
  Prev(sb, 4);
  rb.DynamicsTable.GateType[2] = 8;  // no truth area: reads as 0, the gate of mode 0 stays shut
  rb.DynamicsTable.GateNum[2] = 1;
  rb.DynamicsTable.GateMode[2] = 0;
  EXPECT_EQ(Changes(), (Lines{" без динамики"}));
  rb.DynamicsTable.GateMode[2] = 1;
  EXPECT_EQ(Changes(), (Lines{"-Не регистрируется Находка Б"}));
}

TEST_F(Dynamics, UrgencyOfTheDynamicsStatements) {
  struct Row {
    int urgency;
    Lines section;  // after the interval line
    Lines after;    // after "7"
    int cito;
  };
  const Row rows[] = {
      {5, {"1", "-Динамика ST передней обл.", "0", "2", "Cito", "7"},
       {"3", "3", "9", "10", "3", "-Срочно показать врачу "}, 5},
      {2, {"1", "-Динамика ST передней обл.", "0", "7"}, {"3", "3", "9"}, 2},
      {6, {" без динамики", "7"}, {"3", "3", "9", "1", "Динамика ST передней обл.", "0"}, 0},
  };
  for (const Row& r : rows) {
    Rules().Statements[68].Urgency = static_cast<std::uint8_t>(r.urgency);
    Glob().CurMeas = MeasBuilder(Intervals()).Set("pmST", "V3", -1.3);
    Glob().PrevMeas = MeasBuilder(Intervals()).Set("pmST", "V3", -1.0);
    const Lines file = Build();
    Lines expected = {"1", "8", "3", kHeading, "0", "", "1"};
    expected.insert(expected.end(), r.section.begin(), r.section.end());
    expected.insert(expected.end(), r.after.begin(), r.after.end());
    EXPECT_EQ(file, expected) << r.urgency;
    EXPECT_EQ(Glob().CurZaklu.cito, r.cito) << r.urgency;
    EXPECT_EQ(Glob().AbnormalFound, r.urgency != 6) << r.urgency;
  }
}

// Statement 114: the transition zone moved (chest lead 1..6 of feature 15) with |R - R'| + |S - S'|
// above 6 in the chest leads of both the new and the old zone.
TEST_F(Dynamics, TransitionZone) {
  struct Row {
    const char* name;
    int now, before;
    double changeNew, changeOld;  // R change in the new and the old zone's lead (S adds 1)
    int level;
  };
  const Row rows[] = {
      {"moved with large changes", 3, 2, 6, 6, 4},
      {"exactly 6 in the old zone", 3, 2, 6, 5, 0},
      {"not moved", 3, 3, 6, 6, 0},
      {"no zone before", 3, 0, 6, 6, 0},
      {"zone beyond the chest leads", 7, 2, 6, 6, 0},
  };
  const char* chest[] = {"", "V1", "V2", "V3", "V4", "V5", "V6", "V6"};
  for (const Row& r : rows) {
    MeasBuilder cur(Intervals()), prev(Intervals());
    cur.Set("ftTransitionZone", r.now);
    prev.Set("ftTransitionZone", r.before);
    cur.Set("pmR", chest[r.now], 10 + r.changeNew).Set("pmS", chest[r.now], 2);
    prev.Set("pmR", chest[r.now], 10).Set("pmS", chest[r.now], 1);
    if (r.before > 0) {
      cur.Set("pmR", chest[r.before], 10 - r.changeOld).Set("pmS", chest[r.before], 3);
      prev.Set("pmR", chest[r.before], 10).Set("pmS", chest[r.before], 2);
    }
    Glob().CurMeas = cur;
    Glob().PrevMeas = prev;
    Build();
    EXPECT_EQ(Truth().Truth.Levels[114], r.level) << r.name;
  }
}

// The statements and conditions the dynamics reads by number.
const char* kNumberedSource = R"yaml(
conditions:
  - {name: ON3, type: value, column: pmSokolow, op: ">", limit: 0}
  - {name: ON6, type: value, column: pmSysIndex, op: ">", limit: 0}
  - {name: ON24, type: value, column: pmPQMax, op: ">", limit: 0}
  - {name: ON28, type: value, column: pmPQMin, op: ">", limit: 0}
  - {name: ON101, type: value, column: pmHRMin, op: ">", limit: 0}
  - {name: STCH, type: change, a: pmST, op: differs, limit: 0.2, scope: "at least 1 of V2, V3"}
  - {name: NEVER, type: change, a: pmST, op: ">", limit: 100, scope: V1}
  - {name: C23, num: 23, fixed_role: "the disappearance of 6 is reported", type: presence, statements: [S24],
     ecg: earlier, presence: present}
  - {name: C50, num: 50, fixed_role: "the appearance of 6 is not reported", type: presence, statements: [S24],
     presence: present}
statements:
  - {name: S3, num: 3, fixed_role: "zones present", ru: "Ишемия", parts: [{when: ON3, zone: anterior}]}
  - {name: S6, num: 6, fixed_role: "sinus rhythm", ru: "Ритм", parts: [ON6]}
  - {name: S24, num: 24, fixed_role: "bundle branch block", ru: "Блокада", parts: [ON24]}
  - {name: S28, num: 28, fixed_role: "tachycardia", ru: "Тахикардия", parts: [ON28]}
  - {name: S101, num: 101, fixed_role: "no ST-T statements", ru: "Без ST-T", parts: [ON101]}
  - {name: S74, num: 74, fixed_role: "ST-T in the zones present", ru: "Динамика ST-T", mark: dynamics,
     parts: [{when: STCH, zone: anterior}]}
  - {name: S76, num: 76, fixed_role: "ST-T change", ru: "Изменения ST-T", mark: dynamics, parts: [STCH]}
  - {name: S81, num: 81, fixed_role: "ST-T change with QRS", ru: "Изменения ST-T и QRS", mark: dynamics,
     parts: [NEVER]}
print_order: [S3, S6, S24, S28, S101, S74, S76, S81]
dynamics_table: [{statement: S6}, {statement: S24}, {statement: S28}]
)yaml";

class NumberedDynamics : public Dynamics {
 protected:
  NumberedDynamics() : Dynamics(kNumberedSource) {}
};

// Statement 6 disappears only while condition 23 holds and does not appear while condition 50 holds;
// 28 does not disappear while 29 was there.
TEST_F(NumberedDynamics, StatementsReadByNumber) {
  struct Row {
    const char* name;
    int prev6, prev24, prev28, prev29;
    std::vector<const char*> on;  // the columns set in the current ECG
    Lines changes;
  };
  const Row rows[] = {
      {"6 gone while 24 was there", 4, 4, 0, 0, {}, {"-Не регистрируется Ритм", "-Не регистрируется Блокада"}},
      {"6 gone without 24", 4, 0, 0, 0, {}, {" без динамики"}},
      {"6 came", 0, 0, 0, 0, {"pmSysIndex"}, {"-Отмеч. появление Ритм"}},
      {"6 came with 24", 0, 4, 0, 0, {"pmSysIndex", "pmPQMax"}, {" без динамики"}},
      {"28 gone", 0, 0, 4, 0, {}, {"-Не регистрируется Тахикардия"}},
      {"28 gone while 29 was there", 0, 0, 4, 1, {}, {" без динамики"}},
  };
  for (const Row& r : rows) {
    Glob().CurMeas = Intervals();
    for (const char* column : r.on) Cur(column, 1);
    ConclusionWriter().PrevLevelSnapshot = LevelSnapshot{};
    Prev(6, r.prev6);
    Prev(24, r.prev24);
    Prev(28, r.prev28);
    Prev(29, r.prev29);
    EXPECT_EQ(Changes(), r.changes) << r.name;
  }
}

// ZonesPresent (statement 3 in zone 1 here) lets statement 74 hold; statement 101 clears it again.
// A QRS-related change (24 appearing with a wider QRS) links 76 into 81 and keeps statement 114 off.
TEST_F(NumberedDynamics, StTStatementsAfterTheChanges) {
  struct Row {
    const char* name;
    bool zone, clear, wider;
    int s74, s76, s81, s114;
  };
  const Row rows[] = {
      {"no zone present: the part is removed", false, false, false, 1, 4, 0, 4},
      {"zone 1 present", true, false, false, 5, 4, 0, 4},
      {"101 clears 74", true, true, false, 1, 4, 0, 4},
      {"a wider QRS", false, false, true, 1, 1, 4, 0},
  };
  for (const Row& r : rows) {
    MeasBuilder cur(Intervals()), prev(Intervals());
    cur.Set("pmST", "V3", 1.0).Set("pmSokolow", r.zone).Set("pmHRMin", r.clear).Set("pmPQMax", r.wider);
    if (r.wider) cur.Set("pmQRS", 0.12);
    // The transition zone moved from V2 to V3 with large changes in both.
    cur.Set("ftTransitionZone", 3).Set("pmR", "V2, V3", 20);
    prev.Set("ftTransitionZone", 2);
    Glob().CurMeas = cur;
    Glob().PrevMeas = prev;
    ConclusionWriter().PrevLevelSnapshot = LevelSnapshot{};
    Build();
    const auto& levels = Truth().Truth.Levels;
    EXPECT_EQ(levels[74], r.s74) << r.name;
    EXPECT_EQ(levels[76], r.s76) << r.name;
    EXPECT_EQ(levels[81], r.s81) << r.name;
    EXPECT_EQ(levels[114], r.s114) << r.name;
  }
}

}  // namespace
}  // namespace veltrum

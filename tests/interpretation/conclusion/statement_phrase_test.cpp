// Statement lines byte for byte in code page 1251: the leading "-", "Исключить ", attached texts,
// the special statements 3, 7 and 98, zone words, rate figures, English, and the explanation order.
#include "interpretation/conclusion/statement_phrase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;
using testing::ZaklCapture;
using Lines = std::vector<std::string>;

// No test here evaluates these conditions: truth, levels, zones and text sides are set by hand.
// The limit 40 of A matters only as the figure in the explanation line of statement 3. C15 belongs
// to no statement; its fixed number 15 is what the test of statement 7 switches on.
const char* kPhraseSource = R"yaml(
conditions:
  - {name: A, type: value, column: pmHR, op: "<", limit: 40}
  - {name: C15, num: 15, fixed_role: "statement 7 writes no phrase", type: value, column: pmHR, op: ">", limit: 200}
statements:
  - {name: BRADY, ru: "Брадикардия", en: "Bradycardia", parts: [A], attached: [BEFORE, AFTER]}
  - {name: SCAR, ru: "Рубцовые изменения", en: "Scar", parts: [{when: A, zone: anterior}]}
  - {name: DYN, ru: "Динамика", en: "Dynamics", mark: dynamics, parts: [A]}
texts:
  - {name: BEFORE, place: before, side1: {ru: "Вероятно", en: "Probably", when: [A]}, side2: {ru: "нет", en: "no"}}
  - {name: AFTER, place: after, side1: {ru: "(выраженная)", en: "(marked)"}}
)yaml";

// Each test gets a new fixture, whose constructor compiles the rules and resets the run state, so
// it starts in Russian with no comparison. Within one test the globals persist between Write
// calls, so the order of the settings matters.
class Phrase : public ::testing::Test {
 protected:
  Phrase() : rules_(kPhraseSource) {}
  // The statement record of name put under number n (the special statements bind by number).
  int Place(const char* name, int n) {
    // This is a copy: the original record stays under its own number, and rules_.Num(name) still
    // returns that number. Tests must therefore use the returned n for zones, levels and part
    // states. The attached texts come along with the copy, and SetRefs goes by the number of the
    // text, so it works for both records.
    StatementRec r = Rules().Statements[rules_.Num(name)];
    r.Num = static_cast<std::int16_t>(n);
    Rules().Statements[n] = r;
    return n;
  }
  // A new capture for each call means that the result holds the lines of this call alone. An
  // ordinary result is the tag "1", the phrase and the tag "0", which is why the tests look at
  // index 1; that index is valid only where a phrase is expected.
  Lines Write(int s) {
    ZaklCapture zakl;
    WriteDiagnosisPhrase(s);
    return zakl.Lines();
  }
  // Clears the whole row first, so zones of an earlier call do not linger. Only the value 1 means
  // present; other values are set directly by the tests that need them.
  void SetZones(int s, const std::vector<int>& present) {
    Truth().StatementZones[s].Fill(0);
    for (int z : present) Truth().StatementZones[s][z] = 1;
  }
  // Writes both sides each time, so a 0 switches off a side left on by an earlier call.
  void SetRefs(const char* text, int side1, int side2) {
    Truth().Truth.RefResults[rules_.Num(text)][1] = static_cast<std::uint8_t>(side1);
    Truth().Truth.RefResults[rules_.Num(text)][2] = static_cast<std::uint8_t>(side2);
  }
  TestRules rules_;
};

TEST_F(Phrase, PlainLineInBothLanguagesAndInTheRecommendations) {
  const int s = rules_.Num("BRADY");
  EXPECT_EQ(Write(s), (Lines{"1", Ansi("-Брадикардия"), "0"}));
  Glob().RusConclusion = false;
  EXPECT_EQ(Write(s), (Lines{"1", "-Bradycardia", "0"}));
  // English is still selected here, so the only difference from the line before is the missing
  // dash.
  ConclusionWriter().RecomMode = true;
  EXPECT_EQ(Write(s), (Lines{"1", "Bradycardia", "0"}));
  EXPECT_EQ(Write(116), Lines{}) << "a statement beyond the table writes nothing";
}

TEST_F(Phrase, AttachedTextsBeforeAndAfter) {
  const int s = rules_.Num("BRADY");
  SetRefs("BEFORE", 1, 0);
  SetRefs("AFTER", 1, 0);
  EXPECT_EQ(Write(s)[1], Ansi("-Вероятно Брадикардия (выраженная)"));
  // With both sides on, side 1 comes before side 2, each followed by a space, ahead of the phrase.
  // This setting is still in force for the English check below, hence "Probably no".
  SetRefs("BEFORE", 1, 1);
  SetRefs("AFTER", 0, 0);
  EXPECT_EQ(Write(s)[1], Ansi("-Вероятно нет Брадикардия"));
  Glob().RusConclusion = false;
  SetRefs("AFTER", 1, 0);
  EXPECT_EQ(Write(s)[1], "-Probably no Bradycardia (marked)");
}

// The word needs a statement marked as dynamics, CompareMode 2 and a level of 2 or 3. Level 4
// gives the plain phrase.
TEST_F(Phrase, ExcludeForAWeakDynamicsStatementInTheComparison) {
  const int s = rules_.Num("DYN");
  Glob().CompareMode = 2;
  for (const int level : {2, 3}) {
    Truth().Truth.Levels[s] = static_cast<std::uint8_t>(level);
    EXPECT_EQ(Write(s)[1], Ansi("-Исключить Динамика")) << level;
  }
  Truth().Truth.Levels[s] = 4;
  EXPECT_EQ(Write(s)[1], Ansi("-Динамика"));
  // Back to level 2, so that below the change of CompareMode from 2 to 1 is alone in removing the
  // word.
  Truth().Truth.Levels[s] = 2;
  Glob().RusConclusion = false;
  EXPECT_EQ(Write(s)[1], "-Exclude Dynamics");
  Glob().CompareMode = 1;
  EXPECT_EQ(Write(s)[1], "-Dynamics");
  Glob().CompareMode = 2;
  EXPECT_EQ(Write(rules_.Num("BRADY"))[1], "-Bradycardia") << "only dynamics statements";
}

TEST_F(Phrase, Statement7WhileCondition15HoldsWritesADashAlone) {
  const int s = Place("BRADY", 7);
  Truth().Truth.Cond2[15] = 1;
  // A level is set beforehand so that the check after writing can show that the writer left it
  // alone.
  Truth().Truth.Levels[s] = 4;
  EXPECT_EQ(Write(s), (Lines{"1", "-", "0"}));
  EXPECT_EQ(Truth().Truth.Levels[s], 4) << "the statement keeps its level, so its result code stays";
  // Both texts are switched on, yet only the one before survives, with its trailing space: the
  // text after is dropped together with the phrase.
  SetRefs("BEFORE", 1, 0);
  SetRefs("AFTER", 1, 0);
  EXPECT_EQ(Write(s), (Lines{"1", Ansi("-Вероятно "), "0"})) << "the texts before it are still written";
  Truth().Truth.Cond2[15] = 0;
  EXPECT_EQ(Write(s)[1], Ansi("-Вероятно Брадикардия (выраженная)"));
}

TEST_F(Phrase, FocalChangesAndThePeriInfarctZone) {
  const int s98 = Place("SCAR", 98);
  SetZones(s98, {5});
  EXPECT_EQ(Write(s98)[1], Ansi("-Рубцовые изменения боковой обл."));
  // State 2 replaces the statement's own phrase. The replacement ends with a space and the zone
  // words begin with one, hence the two spaces in the expected line. State 1, tried further down,
  // keeps the own phrase.
  ConclusionWriter().FocusState = 2;
  EXPECT_EQ(Write(s98)[1], Ansi("-Очаговые изменения миокарда  боковой обл."));
  Glob().RusConclusion = false;
  // The zone word stays Russian inside the English line, so only that piece goes through Ansi.
  EXPECT_EQ(Write(s98)[1], "-focus of disease " + Ansi(" боковой") + " area");
  ConclusionWriter().FocusState = 1;
  EXPECT_EQ(Write(s98)[1], "-Scar" + Ansi(" боковой") + " area");

  const int s3 = Place("SCAR", 3);
  SetZones(s3, {1});
  ConclusionWriter().PeriInfarctFlag = true;
  // Explain, the part state and the condition are all set so that an explanation would be due. Its
  // absence below then comes from PeriInfarctFlag, and the same settings yield it once the flag is
  // off.
  Rules().Statements[s3].Explain = 1;
  Truth().StatementPartStates[s3][1] = 1;
  Truth().Truth.Cond2[rules_.Num("A")] = 1;
  EXPECT_EQ(Write(s3), (Lines{"1", "-Scar" + Ansi(" в переинфарктной зоне ")})) << "no tag 0, nothing explained";
  EXPECT_EQ(Truth().Truth.Cond2[rules_.Num("A")], 1) << "its condition is still to be explained";
  Glob().RusConclusion = true;
  ConclusionWriter().PeriInfarctFlag = false;
  EXPECT_EQ(Write(s3), (Lines{"1", Ansi("-Рубцовые изменения"), "0", Ansi(" ЧСС <  40 ")}))
      << "statement 3 has no zone words; explained in the usual way";
}

TEST_F(Phrase, ZoneWords) {
  const int s = rules_.Num("SCAR");
  struct Case {
    std::vector<int> zones;
    const char* ru;
    const char* en;
  };
  // Certain sets have a wording of their own, which goes before the plain list: 1, 2, 3 give the
  // deep septal words even when 4, 6 and 7 are present, while adding 5 to 1, 2, 3 gives another
  // wording. Other sets are listed in ascending zone number, so 2 and 4 give two words joined by a
  // comma. The trailing space in " deep septal " is part of the expected bytes.
  const Case cases[] = {
      {{1, 2, 3, 5}, " обширн. передне-нижн.", " vas anteroposterior"},
      {{1, 2, 3}, " глубок. перегородочн.", " deep septal "},
      {{1, 2, 3, 4, 6, 7}, " глубок. перегородочн.", " deep septal "},
      {{1, 2, 5}, " циркулярно-верхушечн.", " circular apical"},
      {{1, 3, 5}, " обширн. передн.", " vast anterior"},
      {{1, 2}, " передней, нижней обл.", " передней, нижней area"},
      {{2, 4}, " нижней, верхушечной обл.", " нижней, верхушечной area"},
      {{1, 3}, " передней, перегородочной обл.", " передней, перегородочной area"},
      {{6}, " высокой передн. обл.", " высокой передн. area"},
      {{7}, " задней обл.", " задней area"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    SetZones(s, c.zones);
    Glob().RusConclusion = true;
    EXPECT_EQ(Write(s)[1], Ansi(std::string("-Рубцовые изменения") + c.ru)) << c.ru;
    Glob().RusConclusion = false;
    EXPECT_EQ(Write(s)[1], Ansi(std::string("-Scar") + c.en)) << c.en;
  }
  // The last case left the zones at 0 and English selected, so these two values are all the writer
  // sees.
  Truth().StatementZones[s][2] = 2, Truth().StatementZones[s][4] = 3;
  EXPECT_EQ(Write(s)[1], "-Scar") << "zones provisional or weak are not present";
}

TEST_F(Phrase, ZoneWordsAreBytesOfCodePage1251) {
  const int s = rules_.Num("SCAR");
  SetZones(s, {5});
  Glob().RusConclusion = false;
  // The bytes are spelled out, one for each of the seven letters, so this check does not depend on
  // Ansi as the other expected lines do.
  EXPECT_EQ(Write(s)[1], "-Scar \xE1\xEE\xEA\xEE\xE2\xEE\xE9 area");
}

TEST_F(Phrase, StatementsWithoutZoneWords) {
  for (const int n : {1, 3, 18, 58, 63, 103}) {
    // The same record is tried under each number, so the number alone decides whether the zone
    // words appear.
    const int s = Place("SCAR", n);
    SetZones(s, {1});
    EXPECT_EQ(Write(s)[1], Ansi("-Рубцовые изменения")) << n;
  }
  const int s = Place("SCAR", 104);
  SetZones(s, {1});
  EXPECT_EQ(Write(s)[1], Ansi("-Рубцовые изменения передней обл."));
}

TEST_F(Phrase, RateFigures) {
  struct Case {
    int s;
    double episodeRate;
    int ratio;
    double atrialRate;
    const char* ru;
    const char* en;
  };
  // Halves round to the even number: 142.5 gives 142, 250.5 gives 250 and 251.5 gives 252. The
  // episode rate is padded to three places, so 48 gets a leading space and 1234 simply takes four.
  // A ratio of 1 is not written, and an atrial rate of 0 leaves out its bracket. The number picks
  // the figures: 54 ignores the ratio, 111 ignores the atrial rate and 104 writes none.
  const Case cases[] = {
      {62, 142.5, 0, 0, " (142 уд/мин)", " (142 thr/min)"},
      {86, 48, 0, 0, " ( 48 уд/мин)", " ( 48 thr/min)"},
      {109, 1234, 0, 0, " (1234 уд/мин)", " (1234 thr/min)"},
      {111, 0, 0, 300, "", ""},
      {48, 0, 2, 300, " 2:1 (ЧПС 300 уд/мин)", " 2:1 (300 thr/min)"},
      {49, 90, 1, 0, "", ""},
      {49, 0, 3, 0, " 3:1", " 3:1"},
      {48, 0, 12, 0, " 12:1", " 12:1"},
      {54, 0, 2, 250.5, " (ЧПС 250 уд/мин)", " (250 thr/min)"},
      {55, 0, 0, 251.5, " (ЧПС 252 уд/мин)", " (252 thr/min)"},
      {104, 140, 2, 300, "", ""},
  };
  for (const Case& c : cases) {
    const int s = Place("BRADY", c.s);
    // A new builder for each case leaves the figures of the previous case at 0.
    Glob().CurMeas = MeasBuilder().Set("pmEpisodeHR", c.episodeRate).Set("ftAVRatio", c.ratio).Set("pmAtrialRate", c.atrialRate);
    Glob().RusConclusion = true;
    EXPECT_EQ(Write(s)[1], Ansi(std::string("-Брадикардия") + c.ru)) << c.s;
    Glob().RusConclusion = false;
    EXPECT_EQ(Write(s)[1], std::string("-Bradycardia") + c.en) << c.s;
  }
}

// The limits 41 to 46 differ so that each explanation line shows which condition it came from.
TEST(PhraseExplanation, AfterTheLineZoneByZone) {
  TestRules rules(R"yaml(
conditions:
  - {name: P1, type: value, column: pmHR, op: "<", limit: 41}
  - {name: P2, type: value, column: pmHR, op: "<", limit: 42}
  - {name: P3, type: value, column: pmHR, op: "<", limit: 43}
  - {name: P4, type: value, column: pmHR, op: "<", limit: 44}
  - {name: P5, type: value, column: pmHR, op: "<", limit: 45}
  - {name: P6, type: value, column: pmHR, op: "<", limit: 46}
statements:
  - {name: E, ru: "Объяснено", explain: true, parts: [{when: P1, zone: inferior}, P2, {when: P3, zone: anterior},
     {when: P4, zone: high_anterior}, {when: P5, zone: apical}, {when: P6, zone: lateral}]}
)yaml");
  const int s = rules.Num("E");
  RuleTruthState& t = Truth();
  t.StatementPartStates[s].Fill(1);
  t.StatementPartStates[s][5] = 0;  // the apical part is off
  for (int z : {1, 2, 4, 6}) t.StatementZones[s][z] = 1;
  t.StatementZones[s][5] = 2;  // the lateral zone was passed on
  // The link names type 6, number 7, which this rule source does not define, so the writer reports
  // the number 6.7 instead of a condition text.
  StatementLinkSlots& l = StatementLinks();
  l.LinkCount = 1;
  l.LinkGroups[1] = static_cast<std::uint8_t>(s);
  l.LinkTypes[1][4] = 6, l.LinkNums[1][4] = 7;
  // All six conditions hold, so P5 is missing from the explanation because its part is off, and P6
  // because zone 5 has the value 2. The rest come as zone 1 (P3, 43), zone 6 (P4, 44), zone 2 (P1,
  // 41), then P2, which has no zone.
  for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"}) Truth().Truth.Cond2[rules.Num(p)] = 1;
  auto write = [s] {
    ZaklCapture zakl;
    WriteDiagnosisPhrase(s);
    return zakl.Lines();
  };
  // The apical zone is named although its part is off: the zone words follow StatementZones, not
  // the part states.
  const Lines head = {"1", Ansi("-Объяснено передней, нижней, верхушечной, высокой передн. обл."), "0"};
  auto with = [&head](const Lines& explanation) {
    Lines all = head;
    for (const std::string& e : explanation) all.push_back(Ansi(e));
    return all;
  };
  // Explain 2 must be tried first, because a run with Explain 1 uses the conditions up: a second
  // one writes empty lines in their place and repeats only the line of the link.
  Rules().Statements[s].Explain = 2;
  EXPECT_EQ(write(), head) << "only Explain 1 explains";
  Rules().Statements[s].Explain = 1;
  EXPECT_EQ(write(), with({" ЧСС <  43 ", " ЧСС <  44 ", " ЧСС <  41 ", " ЧСС <  42 ",
                           "     ***** не верен номер 6.7"}))
      << "the parts of the zones present in the explanation order, then the conditions passed on";
  EXPECT_EQ(write(), with({"", "", "", "", "     ***** не верен номер 6.7"})) << "each condition is explained once";
}

}  // namespace
}  // namespace veltrum

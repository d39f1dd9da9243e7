// The consistency rules between statements, one table per rule over the branches that matter:
// levels, zone marks, condition truths and work flags in; levels, zone marks and flags out.
#include "interpretation/conclusion/consistency_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/rule_truth.h"
#include "tests/interpretation/support/test_rules.h"

namespace veltrum {
namespace {

using testing::TestRules;
using Levels = std::vector<std::pair<int, int>>;      // statement, level
using Zones = std::vector<std::array<int, 3>>;        // statement, zone, mark
using Conds = std::vector<std::pair<int, int>>;       // condition type, number: holds

// One row of a rule table. Whatever a row leaves out of the three input lists keeps the value from
// the reset before the case. Levels run from 0 to 5 here; in the row names "firm" goes with 4 or 5
// and "weak" with 2 or 3, depending on the rule. Zone marks run from 0 to 3, where the names call
// 2 provisional and 3 weak.
struct Case {
  const char* name;
  Levels levels;
  Zones zones;
  Conds conds;
  std::string flagsIn;  ///< the work flags set before, by letter
  // Checked only for the statements listed, so a side effect on another statement goes unnoticed
  // unless the row names it.
  Levels levelsOut;     ///< the levels checked after
  Zones zonesOut;       ///< the zone marks checked after
  // Compared as a whole string, so flags from flagsIn that the rule leaves alone must be repeated
  // here, and the letters must stand in the order FlagLetters writes them: "CE", not "EC".
  std::string flagsOut; ///< exactly the work flags set after
};

// Turns the flags into a string in the fixed order of the table below, whatever order they were
// set in, so that one comparison catches both a missing flag and an extra one.
std::string FlagLetters(const ConsistencyFlags& f) {
  std::string s;
  const std::pair<char, bool> all[] = {{'A', f.A}, {'B', f.B}, {'C', f.C}, {'D', f.D}, {'E', f.E},
                                       {'F', f.F}, {'G', f.G}, {'H', f.H}, {'P', f.P}};
  for (const auto& [letter, set] : all)
    if (set) s += letter;
  return s;
}

// Only switches flags on. Run calls it right after the reset, which is what keeps flags of the
// previous case out. An unknown letter fails the test but does not stop the loop, so the remaining
// letters are still applied.
void SetFlags(ConsistencyFlags& f, const std::string& letters) {
  for (const char c : letters) {
    switch (c) {
      case 'A': f.A = true; break;
      case 'B': f.B = true; break;
      case 'C': f.C = true; break;
      case 'D': f.D = true; break;
      case 'E': f.E = true; break;
      case 'F': f.F = true; break;
      case 'G': f.G = true; break;
      case 'H': f.H = true; break;
      case 'P': f.P = true; break;
      default: ADD_FAILURE() << "unknown flag " << c;
    }
  }
}

// The rules need a full statement table (a merge does nothing for a statement not loaded): the
// compiler always writes 115 statement records.
class Consistency : public ::testing::Test {
 protected:
  // The condition and the statement are just enough to load a rule set. The tests call the rule
  // functions directly and write levels, marks and truths themselves, so BRADY is not what they
  // check.
  Consistency() : rules_(R"yaml(
conditions:
  - {name: A, type: value, column: pmHR, op: "<", limit: 40}
statements:
  - {name: BRADY, ru: "Брадикардия", parts: [A]}
)yaml") {}

  // Runs each case from a fresh state: reset, write the inputs, call the rule once, compare. The
  // checks are EXPECT, so one failing case does not hide the next. The reset comes before a case
  // and not after it, so the state of the last case is still there when Run returns; some tests
  // rely on this to read FocusState or PeriInfarctFlag.
  void Run(void (*rule)(), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      testing::ResetRuleRunState();
      RuleTruthState& t = Truth();
      for (const auto& [s, level] : c.levels) t.Truth.Levels[s] = static_cast<std::uint8_t>(level);
      for (const auto& [s, z, mark] : c.zones) t.StatementZones[s][z] = static_cast<std::uint8_t>(mark);
      // A condition can only be made to hold; those not listed rely on the reset to be false.
      for (const auto& [type, n] : c.conds) *t.Truth.Slot(type, n) = 1;
      SetFlags(ConclusionWriter().Flags, c.flagsIn);
      rule();
      for (const auto& [s, level] : c.levelsOut) EXPECT_EQ(t.Truth.Levels[s], level) << c.name << ": S" << s;
      for (const auto& [s, z, mark] : c.zonesOut)
        EXPECT_EQ(t.StatementZones[s][z], mark) << c.name << ": Z" << s << "." << z;
      EXPECT_EQ(FlagLetters(ConclusionWriter().Flags), c.flagsOut) << c.name;
    }
  }
  // Held as a member so that the loaded rules live as long as the test that uses them.
  TestRules rules_;
};

// Both rules switch between level 2 and 3: statement 3 sets H at 3 but not at 2, and 55 takes
// statements 1, 58 and 18 down to 1 at 3 but not at 2. Level 1 is the usual result for a dropped
// statement in these tables, not 0.
TEST_F(Consistency, Rules1And2) {
  Run(ConsistencyRule1, {{"weak 3 sets H", {{3, 3}}, {}, {}, "", {}, {}, "H"},
                         {"level 2 does not", {{3, 2}}, {}, {}, "", {}, {}, ""}});
  Run(ConsistencyRule2, {{"55 clears", {{55, 3}, {1, 4}, {58, 2}, {18, 1}}, {}, {}, "", {{1, 1}, {58, 1}, {18, 1}}, {}, ""},
                         {"weak 55 does not", {{55, 2}, {1, 4}}, {}, {}, "", {{1, 4}}, {}, ""}});
}

// The limit is inclusive: 35.0 gives urgency 5 and 35.1 gives 0. The input is a measurement and
// the result an urgency, neither of which Case can hold, so the test has its own loop and reset.
TEST_F(Consistency, Rule3SlowHeartRateIsUrgent) {
  struct Row {
    double hr;
    int urgency;
  };
  for (const Row r : {Row{35.0, 5}, Row{34.9, 5}, Row{35.1, 0}, Row{60, 0}}) {
    testing::ResetRuleRunState();
    // Each row must start from 0, or the 5 of an earlier row could pass for a result of this one.
    ConclusionWriter().MaxUrgency = 0;
    Glob().CurMeas.TC[0][pmHR] = r.hr;
    ConsistencyRule3();
    EXPECT_EQ(ConclusionWriter().MaxUrgency, r.urgency) << r.hr;
  }
}

// A merge shows in three places: the target rises, the source falls to 1, and the shared zone is
// marked 1 in the target and 2 in the source. In the first row 13 goes from 3 to 1, 27 from 0 to
// 5, and zone 1 becomes 1 in 27 and 2 in 13. Rule 5 has different thresholds for its sources: 11
// needs level 4, while 57 is enough at 2.
TEST_F(Consistency, Rules4And5) {
  Run(ConsistencyRule4,
      {{"13 into 27 by a zone shared with 3", {{13, 3}}, {{13, 1, 1}, {3, 1, 1}}, {{1, 103}, {1, 72}}, "",
        {{27, 5}, {13, 1}}, {{27, 1, 1}, {13, 1, 2}}, ""},
       {"not without C1.72", {{13, 3}}, {{13, 1, 1}, {3, 1, 1}}, {{1, 103}}, "", {{27, 0}, {13, 3}}, {}, ""},
       {"no shared zone", {{13, 3}}, {{13, 1, 1}, {3, 2, 1}}, {{1, 103}, {1, 72}}, "", {{27, 0}, {13, 3}}, {}, ""},
       {"53 by a weak zone of 18", {{53, 4}}, {{53, 2, 1}, {18, 2, 3}}, {{1, 103}, {1, 72}}, "", {{27, 5}, {53, 1}},
        {{27, 2, 1}}, ""}});
  Run(ConsistencyRule5, {{"firm 11", {{11, 4}}, {}, {{1, 103}}, "", {{27, 5}}, {}, ""},
                         {"weak 11", {{11, 3}}, {}, {{1, 103}}, "", {{27, 0}}, {}, ""},
                         {"weak 57", {{57, 2}}, {}, {{1, 103}}, "", {{27, 5}}, {}, ""},
                         {"not without C1.103", {{57, 2}}, {}, {}, "", {{27, 0}}, {}, ""}});
}

// In the second row 13 starts at 0 and still ends at 5 with zone 2 taken from 53, while zone 1 of
// 27 turns up in 53 with mark 2. The third row is a chain without 27: both 67 and 53 end at 1, and
// 13 keeps its 3.
TEST_F(Consistency, Rule6FirmInfarctAndMerges) {
  Run(ConsistencyRule6,
      {{"weak 27 firmed, 13 merged into it", {{27, 3}, {13, 4}}, {}, {}, "", {{27, 5}, {13, 1}}, {}, ""},
       {"53 into a firm 13, zones of 27 provisional", {{27, 4}, {53, 2}}, {{27, 1, 1}, {53, 2, 1}}, {}, "",
        {{13, 5}, {53, 1}}, {{13, 2, 1}, {53, 1, 2}, {53, 2, 2}}, ""},
       {"67 into 53, 53 into a weak 13", {{67, 2}, {53, 2}, {13, 3}}, {}, {}, "", {{13, 3}, {53, 1}, {67, 1}}, {},
        ""}});
}

// The last row shows how losing a zone affects the level. Zone 2 becomes provisional in 100 and
// 18; 100 has no other zone and falls to 1, while 18 still has zone 4 and stays at 2. Statement 11
// keeps both its mark and its level. In the row before, mark 3 of statement 57 stays as it is
// although mark 1 in the same zone turns to 2.
TEST_F(Consistency, Rule6ReciprocalChanges) {
  Run(ConsistencyRule6,
      {{"19 with 26", {{19, 3}, {26, 2}, {14, 3}, {13, 2}}, {}, {}, "", {{26, 1}, {14, 5}, {27, 2}, {13, 1}}, {},
        "E"},
       {"C clears 11, 100, 18", {{27, 2}, {11, 3}, {100, 2}}, {{27, 2, 1}}, {{5, 751}}, "",
        {{11, 1}, {100, 1}, {18, 1}}, {}, "CE"},
       {"no C while 25 holds", {{27, 2}, {25, 3}, {11, 3}}, {{27, 2, 1}}, {{5, 751}}, "", {{11, 3}}, {}, ""},
       {"C with C2.241: zone 6 of 19 and 3", {{27, 2}}, {{27, 2, 1}, {19, 6, 1}, {3, 6, 1}, {57, 6, 3}},
        {{5, 751}, {2, 241}, {2, 153}}, "", {}, {{19, 6, 2}, {3, 6, 2}, {57, 6, 3}}, "CE"},
       {"A: the inferior zone of 100 and 18", {{27, 2}, {100, 2}, {18, 2}, {11, 2}},
        {{27, 1, 1}, {100, 2, 1}, {18, 2, 1}, {18, 4, 1}, {11, 2, 1}}, {{2, 179}}, "",
        {{100, 1}, {18, 2}, {11, 2}}, {{100, 2, 2}, {18, 2, 2}, {11, 2, 1}}, "AEF"}});
}

TEST_F(Consistency, Rule6LoopRepeatsWhileTheWeakInfarctIsFirmed) {
  // Pass 1 leaves 27 weak and sets E and F, so 27 becomes firm and the loop runs again; only the
  // second pass merges 98 into the firm 27.
  const Levels in = {{27, 3}, {13, 3}, {98, 2}, {19, 4}};
  // Zone 3 belongs to 98 alone here, so finding it in 27 afterwards proves that 98 was merged. The
  // flags are compared only after the last pass, and this case ends with A and F but without E.
  // The second case starts from the same levels, so its different result comes from the zones and
  // conditions: 27 stays at 3 and 98 at 2.
  const Zones zones = {{27, 1, 1}, {98, 3, 1}, {19, 2, 1}};
  Run(ConsistencyRule6,
      {{"repeats", in, zones, {{2, 179}, {2, 238}}, "", {{27, 5}, {13, 1}, {98, 1}},
        {{27, 3, 1}, {98, 3, 2}, {98, 1, 2}, {19, 2, 2}}, "AF"},
       {"A without F leaves the loop", in, {{27, 3, 1}, {98, 3, 1}, {19, 2, 1}}, {{5, 752}, {2, 238}}, "",
        {{27, 3}, {98, 2}}, {{98, 3, 1}, {19, 2, 2}}, "AE"}});
}

// Rule 7 lifts 57 from 0 to 1 in its first row, yet leaves 103 at 0 when no statement is above 1.
// In rule 9 a zone shared with a firm 57 or 19 becomes provisional in 11, and 11 falls to 1 only
// when that was its last zone: with zones 1 and 2 it keeps level 4.
TEST_F(Consistency, Rules7To10) {
  Run(ConsistencyRule7, {{"drops those without a zone", {{19, 2}, {3, 4}, {57, 0}}, {{3, 1, 1}}, {}, "",
                          {{19, 1}, {3, 4}, {57, 1}}, {}, ""},
                         {"nothing above 1", {{19, 1}, {103, 0}}, {}, {}, "", {{103, 0}}, {}, ""}});
  Run(ConsistencyRule8, {{"11 and 100 into 27", {{27, 4}, {11, 4}, {100, 2}}, {}, {}, "", {{27, 5}, {11, 1}, {100, 1}}, {}, ""},
                         {"weak 27", {{27, 3}, {11, 4}}, {}, {}, "", {{27, 3}, {11, 4}}, {}, ""}});
  Run(ConsistencyRule9,
      {{"zone of a firm 57", {{11, 4}, {57, 4}}, {{11, 1, 1}, {11, 2, 1}, {57, 1, 1}}, {}, "", {{11, 4}},
        {{11, 1, 2}, {11, 2, 1}}, ""},
       {"last zone gone", {{11, 4}, {19, 4}}, {{11, 1, 1}, {19, 1, 1}}, {}, "", {{11, 1}}, {{11, 1, 2}}, ""},
       {"weak 19 leaves it", {{11, 4}, {19, 3}}, {{11, 1, 1}, {19, 1, 1}}, {}, "", {{11, 4}}, {{11, 1, 1}}, ""}});
  Run(ConsistencyRule10, {{"firm 11 into 100", {{11, 4}, {100, 2}}, {}, {}, "", {{100, 5}, {11, 1}}, {}, ""},
                          {"weak 11", {{11, 3}, {100, 2}}, {}, {}, "", {{100, 2}, {11, 3}}, {}, ""}});
}

// Rule 11 accepts marks 3 and 2 in the partner statement, so a provisional zone still counts.
// Rules 12 and 13 read B and D without clearing them. B takes zone 2 from both 16 and 58, but D
// takes zone 3 from 16 and zone 1 from 58; the statement falls to 1 once no zone is left.
TEST_F(Consistency, Rules11To13) {
  Run(ConsistencyRule11,
      {{"B by zone 1, D by zone 2", {{27, 4}}, {{27, 1, 1}, {19, 1, 3}, {27, 2, 1}, {57, 2, 2}}, {}, "", {}, {}, "BD"},
       {"weak 27", {{27, 3}}, {{27, 1, 1}, {19, 1, 3}}, {}, "", {}, {}, ""},
       {"98 at level 2, zone 5 counts for neither", {{98, 2}}, {{98, 5, 1}, {19, 5, 1}}, {}, "", {}, {}, ""}});
  Run(ConsistencyRule12,
      {{"B", {{16, 4}}, {{16, 2, 1}, {16, 1, 1}}, {}, "B", {{16, 4}}, {{16, 2, 2}, {16, 1, 1}}, "B"},
       {"B and D leave no zone", {{16, 4}}, {{16, 2, 1}, {16, 3, 1}}, {}, "BD", {{16, 1}}, {{16, 2, 2}, {16, 3, 2}}, "BD"},
       {"58 into 16", {{16, 4}, {58, 4}}, {{16, 5, 1}}, {}, "", {{16, 4}, {58, 1}}, {}, ""}});
  Run(ConsistencyRule13, {{"B", {{58, 4}}, {{58, 2, 1}}, {}, "B", {{58, 1}}, {{58, 2, 2}}, "B"},
                          {"D", {{58, 4}}, {{58, 1, 1}, {58, 2, 1}}, {}, "D", {{58, 4}}, {{58, 1, 2}, {58, 2, 1}}, "D"}});
}

// In rule 14, 18 starts at 0 and ends at 3, the level 11 had before it fell to 1. In rule 15 the
// target keeps its own level even when the source is higher: 98 stays at 3 although 14 was at 4.
// Rule 16 turns marks 1 and 3 alike into 2, but only in the zone of 13, so zone 2 of 103 keeps its
// mark.
TEST_F(Consistency, Rules14To17) {
  Run(ConsistencyRule14, {{"45 without 27", {{45, 2}, {27, 2}, {1, 4}, {11, 3}}, {}, {}, "", {{1, 1}, {18, 3}, {11, 1}}, {}, ""},
                          {"with a weak 27", {{45, 2}, {27, 3}, {1, 4}}, {}, {}, "", {{1, 4}}, {}, ""}});
  Run(ConsistencyRule15,
      {{"14 into 98 at its level", {{98, 3}, {14, 4}}, {}, {}, "", {{98, 3}, {14, 1}}, {}, ""},
       {"13 and 98 in a common zone give 27", {{98, 4}, {13, 4}}, {{13, 1, 1}, {98, 1, 3}}, {}, "",
        {{27, 5}, {98, 1}}, {{98, 1, 3}}, ""},
       {"53 while C2.15 and 24 hold", {{98, 4}, {53, 4}, {24, 3}}, {{53, 1, 1}, {98, 1, 1}}, {{2, 15}}, "",
        {{27, 0}, {98, 4}}, {}, ""}});
  Run(ConsistencyRule16,
      {{"zones of 13", {{13, 4}, {18, 4}, {1, 3}}, {{13, 1, 1}, {19, 1, 3}, {57, 1, 1}, {103, 2, 1}}, {}, "",
        {{18, 1}, {1, 1}, {58, 1}}, {{19, 1, 2}, {57, 1, 2}, {103, 2, 1}}, ""},
       {"98 at level 2", {{98, 2}, {18, 4}}, {}, {}, "", {{18, 4}}, {}, ""}});
  Run(ConsistencyRule17, {{"firm 27", {{27, 4}, {103, 4}}, {}, {}, "", {{103, 1}}, {}, ""},
                          {"98 at level 2", {{98, 2}, {103, 4}}, {}, {}, "", {{103, 4}}, {}, ""}});
}

// Zone 3 really moves: its mark in 19 becomes 0, not 2, and statement 3 gets it with mark 1 and
// level 3. Zone 5 stays with 19, which therefore keeps its level. C1.103 stops only this move; 67,
// 57 and 103 end at 1 in both rows.
TEST_F(Consistency, Rule18PeriInfarctZones) {
  struct Row {
    const char* name;
    Conds conds;
    Zones zonesOut;
    int s3;
    bool peri;
  };
  const Row rows[] = {
      {"zone 3 next to anterior 13", {}, {{19, 3, 0}, {3, 3, 1}, {19, 5, 1}}, 3, true},
      {"not while C1.103 holds", {{1, 103}}, {{19, 3, 1}, {3, 3, 0}}, 0, false},
  };
  for (const Row& r : rows) {
    // One case per call, so that the flag read below belongs to this row and not to a later one.
    Run(ConsistencyRule18,
        {{r.name, {{13, 4}, {19, 3}, {67, 4}}, {{13, 1, 1}, {19, 3, 1}, {19, 5, 1}}, r.conds, "",
          {{67, 1}, {19, 3}, {3, r.s3}, {57, 1}, {103, 1}}, r.zonesOut, ""}});
    EXPECT_EQ(ConclusionWriter().PeriInfarctFlag, r.peri) << r.name;
  }
  Run(ConsistencyRule18, {{"19 without a zone dropped", {{27, 4}, {19, 2}}, {}, {}, "", {{19, 1}, {67, 1}}, {}, ""},
                          {"98 at level 2", {{98, 2}, {67, 4}}, {}, {}, "", {{67, 4}}, {}, ""}});
}

// Rule 19 lowers 6 by one step, from 3 to 2, instead of dropping it to 1. Rule 21 adds G and keeps
// E.
TEST_F(Consistency, Rules19To21) {
  Run(ConsistencyRule19, {{"67 with C2.263", {{6, 3}, {67, 2}}, {}, {{2, 263}}, "", {{6, 2}}, {}, ""},
                          {"without", {{6, 3}, {67, 2}}, {}, {}, "", {{6, 3}}, {}, ""}});
  Run(ConsistencyRule20, {{"57 into 27", {{57, 3}, {27, 4}}, {}, {}, "", {{27, 5}, {57, 1}}, {}, ""},
                          {"weak 27", {{57, 3}, {27, 3}}, {}, {}, "", {{57, 3}}, {}, ""}});
  Run(ConsistencyRule21, {{"E gives G", {}, {}, {}, "E", {}, {}, "EG"}, {"nothing", {}, {}, {}, "", {}, {}, ""}});
}

// Mark 3 in 57 is enough for a common zone, but mark 2 in 98 is not: then 57 keeps its level 3 and
// FocusState stays 0.
TEST_F(Consistency, Rule22FocalChanges) {
  struct Row {
    const char* name;
    Zones zones;
    int focus, s57;
  };
  const Row rows[] = {{"common zone", {{57, 1, 3}, {98, 1, 1}}, 2, 1},
                      {"zone provisional in 98", {{57, 1, 3}, {98, 1, 2}}, 0, 3}};
  for (const Row& r : rows) {
    Run(ConsistencyRule22, {{r.name, {{98, 3}, {57, 3}}, r.zones, {}, "", {{98, 3}, {57, r.s57}}, {}, ""}});
    EXPECT_EQ(ConclusionWriter().FocusState, r.focus) << r.name;
  }
}

// The direction of rule 25 depends on the level of 11: at 3 it goes into 18, at 4 it takes 18 in,
// and 55 at level 3 prevents the merge. Rule 27 leaves 57 at the highest level among the three, so
// 3, 4 and 3 give 4.
TEST_F(Consistency, Rules23To27) {
  Run(ConsistencyRule23,
      {{"firm 14", {{14, 5}, {58, 4}}, {}, {}, "", {{58, 1}}, {}, "G"},
       {"common zone with 57", {{14, 3}, {57, 3}}, {{57, 1, 1}, {14, 1, 3}}, {}, "", {{14, 5}}, {{57, 1, 2}}, "G"},
       {"1 into a weak 14", {{14, 3}, {1, 3}}, {}, {}, "", {{14, 3}, {1, 1}}, {}, ""}});
  Run(ConsistencyRule24, {{"100", {{100, 3}}, {}, {}, "", {}, {}, "G"}, {"weak", {{100, 2}}, {}, {}, "", {}, {}, ""}});
  Run(ConsistencyRule25, {{"weak 11 into 18", {{11, 3}}, {}, {}, "", {{18, 3}, {11, 1}}, {}, ""},
                          {"18 into a firm 11", {{11, 4}, {18, 3}}, {}, {}, "", {{11, 4}, {18, 1}}, {}, ""},
                          {"not with 55", {{11, 3}, {55, 3}}, {}, {}, "", {{11, 3}}, {}, ""}});
  Run(ConsistencyRule26, {{"11 with 14", {{11, 3}, {14, 3}, {100, 4}}, {}, {}, "", {{11, 1}, {100, 1}}, {}, "EG"},
                          {"no 14", {{11, 3}}, {}, {}, "", {{11, 3}}, {}, ""}});
  Run(ConsistencyRule27, {{"19 and 3 into 57", {{57, 3}, {19, 4}, {3, 3}}, {}, {}, "", {{57, 4}, {19, 1}, {3, 1}}, {}, ""}});
}

// The level handed to statement 3 depends on the source: 14 gives 3 even from level 4, while 11 at
// 4 gives 4. FocusState becomes 1 only in the rows without 55. With G set nothing is merged.
TEST_F(Consistency, Rule28IntoStatement3) {
  struct Row {
    const char* name;
    Levels levels;
    std::string flags;
    Levels out;
    int focus;
  };
  const Row rows[] = {{"14 without 55", {{14, 3}}, "", {{3, 3}, {14, 1}}, 1},
                      {"14 with 55", {{14, 4}, {55, 3}}, "", {{3, 3}, {14, 1}}, 0},
                      {"11 without 55", {{11, 4}}, "", {{3, 4}, {11, 1}}, 1},
                      {"G set", {{14, 3}}, "G", {{14, 3}, {3, 0}}, 0}};
  for (const Row& r : rows) {
    // The same flags go in and are expected out, so the rule must not change them.
    Run(ConsistencyRule28, {{r.name, r.levels, {}, {}, r.flags, r.out, {}, r.flags}});
    EXPECT_EQ(ConclusionWriter().FocusState, r.focus) << r.name;
  }
}

// Rule 30 has two thresholds: 44 drops 58 from level 2, 14 only from level 3. In the first row of
// rule 33 the effect comes back: 1 at 4 raises 18 from 2 to 5, and then 1 itself rises to 5, while
// 103 stays at 1.
TEST_F(Consistency, Rules29To33) {
  Run(ConsistencyRule29, {{"3 into 19", {{19, 3}, {3, 4}}, {}, {}, "", {{19, 4}, {3, 1}}, {}, ""}});
  Run(ConsistencyRule30, {{"all low", {{58, 4}, {14, 2}, {44, 1}}, {}, {}, "", {{58, 4}}, {}, ""},
                          {"44", {{58, 4}, {44, 2}}, {}, {}, "", {{58, 1}}, {}, ""},
                          {"14", {{58, 4}, {14, 3}}, {}, {}, "", {{58, 1}}, {}, ""}});
  Run(ConsistencyRule31, {{"into 3 at its level", {{3, 4}, {1, 3}, {18, 3}, {58, 2}}, {}, {}, "", {{3, 4}, {1, 1}, {18, 1}, {58, 2}}, {}, ""}});
  Run(ConsistencyRule32, {{"58 into 1, 103 into 18", {{1, 3}, {58, 3}, {18, 3}, {103, 4}}, {}, {}, "",
                           {{1, 3}, {58, 1}, {18, 4}, {103, 1}}, {}, ""}});
  Run(ConsistencyRule33, {{"firm 1 raises 18, then 1", {{1, 4}, {18, 2}, {103, 1}}, {}, {}, "", {{18, 5}, {103, 1}, {1, 5}}, {}, ""},
                          {"firm 18 raises 58", {{58, 2}, {18, 4}}, {}, {}, "", {{58, 5}, {18, 4}}, {}, ""},
                          {"nothing from 1 or 58", {{18, 4}, {1, 1}}, {}, {}, "", {{1, 1}}, {}, ""}});
}

// In rule 34 the level of 18 picks the target: at 2 the result is 103 at 5, at 3 it is 18 at 5; E
// or statement 11 stops both the change and the P flag. Rule 35 depends on that P: with it 88
// rises from 2 to 4, without it 88 falls from 3 to 1, so the order of these two rules matters.
TEST_F(Consistency, Rules34To38) {
  Run(ConsistencyRule34, {{"88 with a weak 19", {{88, 2}, {19, 3}, {18, 2}}, {}, {}, "", {{103, 5}, {19, 1}}, {}, "P"},
                          {"88 with 19 and a weak 18", {{88, 2}, {19, 3}, {18, 3}}, {}, {}, "", {{18, 5}, {19, 1}}, {}, "P"},
                          {"not after E", {{88, 2}, {19, 3}}, {}, {}, "E", {{19, 3}}, {}, "E"},
                          {"not with 11", {{88, 2}, {19, 3}, {11, 3}}, {}, {}, "", {{19, 3}}, {}, ""}});
  Run(ConsistencyRule35, {{"P", {{88, 2}, {1, 3}, {33, 2}}, {}, {}, "P", {{88, 4}, {1, 1}, {18, 1}, {23, 2}, {33, 1}}, {}, "P"},
                          {"no P", {{88, 3}}, {}, {}, "", {{88, 1}}, {}, ""}});
  Run(ConsistencyRule36, {{"firm 19", {{19, 4}, {1, 3}, {18, 4}}, {}, {}, "", {{1, 1}, {18, 4}}, {}, ""},
                          {"weak 19", {{19, 3}, {1, 3}}, {}, {}, "", {{1, 3}}, {}, ""}});
  Run(ConsistencyRule37, {{"33 at 4", {{33, 4}, {16, 4}, {63, 5}}, {}, {}, "", {{16, 1}, {63, 1}}, {}, ""},
                          {"with P", {{33, 4}, {16, 4}}, {}, {}, "P", {{16, 4}}, {}, "P"}});
  Run(ConsistencyRule38, {{"weak 13 with C6.3", {{13, 3}}, {}, {{6, 3}}, "", {{60, 4}}, {}, ""},
                          {"firm 13", {{13, 4}}, {}, {{6, 6}}, "", {{60, 0}}, {}, ""}});
}

}  // namespace
}  // namespace veltrum

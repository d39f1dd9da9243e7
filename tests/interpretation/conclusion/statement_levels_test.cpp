// Statement levels: parts, part exceptions, exclusions (the zone-by-zone rule of statements), Mark 1,
// statements 44 and 74; merging statements; the condition references of attached texts.
#include "interpretation/conclusion/statement_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "tests/interpretation/support/test_rules.h"

namespace veltrum {
namespace {

using testing::TestRules;

// A, B and C hold, X does not (the truth bytes are set by the test).
const char* kLevelSource = R"yaml(
conditions:
  - {name: A, type: value, column: pmHR, op: "<", limit: 40}
  - {name: B, type: value, column: pmHR, op: "<", limit: 41}
  - {name: C, type: value, column: pmHR, op: "<", limit: 42}
  - {name: X, type: value, column: pmHR, op: "<", limit: 43}
statements:
  - {name: FIRM, ru: "1", parts: [A]}
  - {name: FIRM_ZONE, ru: "2", parts: [{when: A, zone: anterior}]}
  - {name: REMOVED, ru: "3", parts: [{when: A, except: [B]}]}
  - {name: REMOVED_ZONE, ru: "4", parts: [{when: A, zone: inferior, except: [X, B]}, {when: C, zone: lateral}]}
  - {name: SOFT_EXC, ru: "5", parts: [{when: A, except: [soft B]}]}
  - {name: SOFT_EXC_ZONE, ru: "6", parts: [{when: A, zone: septal, except: [soft B]}]}
  - {name: SOFT_THEN_HARD, ru: "7", parts: [{when: A, except: [soft B, C]}]}
  - {name: WEAK_PART, ru: "8", parts: [weak A]}
  - {name: MARK1, ru: "9", mark: weak_only, parts: [A]}
  - {name: MARK1_ZONE, ru: "10", mark: weak_only, parts: [{when: A, zone: anterior}]}
  - {name: NONE, ru: "11", parts: [X]}
  - {name: HARD_EXCL, ru: "12", parts: [{when: A, zone: anterior}, B], exclusions: [X, C]}
  - {name: SOFT_EXCL, ru: "13", parts: [A], exclusions: [soft C]}
  - {name: OTHER, ru: "14", parts: [{when: B, zone: inferior}]}
  - {name: ZONED_EXCL, ru: "15", parts: [{when: A, zone: anterior}, {when: B, zone: inferior}], exclusions: [OTHER]}
  - {name: ZONED_SOFT, ru: "16", parts: [{when: A, zone: anterior}, {when: B, zone: inferior}], exclusions: [soft OTHER]}
  - {name: EXCL_FIRM, ru: "17", parts: [{when: A, zone: anterior}], exclusions: [FIRM]}
  - {name: EXCL_NONE, ru: "18", parts: [A], exclusions: [NONE]}
  - {name: S44, num: 44, fixed_role: "firm only for exceptions", ru: "44", parts: [{when: A, zone: anterior, weak: true}]}
  - {name: BY44, ru: "19", parts: [{when: B, except: [S44]}]}
  - {name: EXCL44, ru: "20", parts: [C], exclusions: [S44]}
  - {name: BY_WEAK, ru: "21", parts: [{when: C, except: [WEAK_PART]}]}
  - {name: S74, num: 74, fixed_role: "zones of the dynamics", ru: "74",
     parts: [{when: A, zone: anterior}, {when: B, zone: inferior}, C, {when: A, zone: lateral, weak: true}]}
)yaml";

// The levels, as the cases show them: 0 nothing holds, 1 removed by an exception or exclusion, 2
// weak, 3 weak with a zone, 4 firm, 5 firm with a zone. A part state is 0 for off, 1 for firm and
// 3 for weak. A zone mark is 1 for on and 2 for a zone whose part was taken away by an exclusion;
// an exception leaves 0, as REMOVED_ZONE shows.
struct LevelCase {
  const char* name;
  int level;
  std::vector<int> parts;  // states of the parts 1..n, the rest 0
  std::vector<int> zones;  // marks of zones 1..n, the rest 0
};

// Copies the cells 1 to n of a row that counts from 1 into a vector that can be compared in one
// step. As ints the truth bytes are printed as numbers on a failure, not as characters.
std::vector<int> Head(const auto& row, std::size_t n) {
  std::vector<int> v;
  for (std::size_t i = 1; i <= n; ++i) v.push_back(row[static_cast<int>(i)]);
  return v;
}

// Zone by zone: OTHER holds in the inferior zone only, so in ZONED_EXCL the inferior part goes off
// with mark 2 while the anterior part stays firm and the level is 5. In ZONED_SOFT the same part
// only turns weak, state 3, and its zone stays on. FIRM has no zones, so it takes EXCL_FIRM down
// as a whole to level 1.
TEST(EvaluateStatement, LevelsPartStatesAndZones) {
  TestRules rules(kLevelSource);
  RuleTruth& t = Truth().Truth;
  for (const char* c : {"A", "B", "C"}) t.Cond2[rules.Num(c)] = 1;
  // Read for statement 74 only in these cases: its inferior part, zone 2, stays on and its other
  // parts go off although their conditions hold, which gives level 5 from that one zone.
  Engine().ZonesPresent[2] = true;
  // In evaluation order: statements named by others come first.
  const LevelCase cases[] = {
      {"FIRM", 4, {1}, {}},
      {"FIRM_ZONE", 5, {1}, {1}},
      {"REMOVED", 1, {0}, {}},
      {"REMOVED_ZONE", 5, {0, 1}, {0, 0, 0, 0, 1}},
      {"SOFT_EXC", 2, {3}, {}},
      {"SOFT_EXC_ZONE", 3, {3}, {0, 0, 1}},
      {"SOFT_THEN_HARD", 1, {0}, {}},
      {"WEAK_PART", 2, {3}, {}},
      {"MARK1", 2, {1}, {}},
      {"MARK1_ZONE", 3, {3}, {1}},
      {"NONE", 0, {0}, {}},
      {"HARD_EXCL", 1, {0, 0}, {2}},
      {"SOFT_EXCL", 2, {1}, {}},
      {"OTHER", 5, {1}, {0, 1}},
      {"ZONED_EXCL", 5, {1, 0}, {1, 2}},
      {"ZONED_SOFT", 5, {1, 3}, {1, 1}},
      {"EXCL_FIRM", 1, {0}, {2}},
      {"EXCL_NONE", 4, {1}, {}},
      {"S44", 3, {3}, {1}},
      {"BY44", 4, {1}, {}},
      {"EXCL44", 4, {1}, {}},
      {"BY_WEAK", 1, {0}, {}},
      {"S74", 5, {0, 1, 0, 0}, {0, 1, 0, 0, 0}},
  };
  // The order of the table matters because a statement reads the stored levels of those it names.
  // EXCL_FIRM evaluated before FIRM would find level 0 there and keep its own part.
  for (const LevelCase& c : cases) {
    const int s = rules.Num(c.name);
    EvaluateStatement(s);
    EXPECT_EQ(t.Levels[s], c.level) << c.name;
    EXPECT_EQ(Head(Truth().StatementPartStates[s], c.parts.size()), c.parts) << c.name;
    std::vector<int> zones = c.zones;
    // Padded to seven zones, so a mark in a zone that the case does not list also fails. Part
    // states are compared only as far as the case lists them.
    zones.resize(7, 0);
    EXPECT_EQ(Head(Truth().StatementZones[s], 7), zones) << c.name;
  }
}

// An ordinary statement already counts against others at level 2, as WEAK_PART does for BY_WEAK.
// Number 44 at level 2 or 3 does not, neither as an exception nor as an exclusion.
TEST(EvaluateStatement, Statement44HoldsForOthersOnlyWhenFirm) {
  TestRules rules(kLevelSource);
  RuleTruth& t = Truth().Truth;
  for (const char* c : {"A", "B", "C"}) t.Cond2[rules.Num(c)] = 1;
  const int by44 = rules.Num("BY44"), excl44 = rules.Num("EXCL44");
  for (const int level : {2, 3}) {
    // Written directly rather than evaluated, because its only part is weak and would not give a
    // firm level.
    t.Levels[44] = static_cast<std::uint8_t>(level);
    EvaluateStatement(by44);
    EvaluateStatement(excl44);
    EXPECT_EQ(t.Levels[by44], 4) << level;
    EXPECT_EQ(t.Levels[excl44], 4) << level;
  }
  // From a firm level on, 44 acts like any other statement and both dependants drop to 1.
  t.Levels[44] = 4;
  EvaluateStatement(by44);
  EvaluateStatement(excl44);
  EXPECT_EQ(t.Levels[by44], 1);
  EXPECT_EQ(t.Levels[excl44], 1);
}

// An evaluation must not build on what the last one left: once A fails, the level and the part
// state go back to 0.
TEST(EvaluateStatement, ReevaluationStartsAgain) {
  TestRules rules(kLevelSource);
  RuleTruth& t = Truth().Truth;
  const int s = rules.Num("FIRM");
  t.Cond2[rules.Num("A")] = 1;
  EvaluateStatement(s);
  ASSERT_EQ(t.Levels[s], 4);
  t.Cond2[rules.Num("A")] = 0;
  EvaluateStatement(s);
  EXPECT_EQ(t.Levels[s], 0);
  EXPECT_EQ(Truth().StatementPartStates[s][1], 0);
}

const char* kLinkSource = R"yaml(
conditions:
  - {name: A, type: value, column: pmHR, op: "<", limit: 40}
  - {name: B, type: value, column: pmHR, op: "<", limit: 41}
  - {name: C, type: value, column: pmHR, op: "<", limit: 42}
statements:
  - {name: SA, ru: "a", parts: [{when: A, zone: anterior}, {when: B, zone: inferior}]}
  - {name: SB, ru: "b", parts: [{when: C, zone: inferior}]}
  - {name: SC, ru: "c", parts: [{when: C, zone: lateral}]}
)yaml";

// After the constructor the three statements are at level 5. SA has zone 1 from A and zone 2 from
// B, SB has zone 2 from C, and SC has zone 5 from C. LinkStatements(from, to, level) then merges
// the first into the second.
class Link : public ::testing::Test {
 protected:
  Link() : rules_(kLinkSource), a_(rules_.Num("SA")), b_(rules_.Num("SB")), c_(rules_.Num("SC")) {
    for (const char* n : {"A", "B", "C"}) Truth().Truth.Cond2[rules_.Num(n)] = 1;
    for (int s : {a_, b_, c_}) EvaluateStatement(s);
  }
  std::vector<int> Zones(int s) const { return Head(Truth().StatementZones[s], 7); }
  std::vector<int> Parts(int s) const { return Head(Truth().StatementPartStates[s], 2); }
  // Declared before the numbers: members are initialised in this order, and Num needs the loaded
  // rules.
  TestRules rules_;
  int a_, b_, c_;
};

TEST_F(Link, LevelOfTheReceiver) {
  RuleTruth& t = Truth().Truth;
  t.Levels[b_] = 3;
  // A level of 0 leaves the choice to the merge: of 5 and 3 the receiver gets 5. The giver always
  // ends at 1 in these tests, the level of a removed statement.
  LinkStatements(a_, b_, 0);
  EXPECT_EQ(t.Levels[b_], 5) << "the higher of the two";
  EXPECT_EQ(t.Levels[a_], 1);
  // The first merge left the giver at 1, so it is raised again; the given 3 then wins even over
  // two levels of 5.
  t.Levels[a_] = 5;
  LinkStatements(a_, b_, 3);
  EXPECT_EQ(t.Levels[b_], 3) << "the given level";
}

// Zone 1 is new to the receiver, so it moves: the giver's mark becomes 2 and its part goes off.
// Zone 2 is on in both and stays with the giver.
TEST_F(Link, ZonesPassWithTheirParts) {
  LinkStatements(a_, b_, 0);
  EXPECT_EQ(Zones(a_), (std::vector<int>{2, 1, 0, 0, 0, 0, 0})) << "only the zone b lacks passes";
  EXPECT_EQ(Zones(b_), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Parts(a_), (std::vector<int>{0, 1}));
  const StatementLinkSlots& l = StatementLinks();
  EXPECT_EQ(l.LinkCount, 1);
  // A slot belongs to one receiver, named in LinkGroups. LinkTypes and LinkNums are read by slot
  // and zone and name the condition that brought the zone: zone 1 came from condition A of type 2,
  // while zone 2 is the receiver's own and has no entry.
  EXPECT_EQ(l.LinkGroups[1], b_);
  EXPECT_EQ(StatementLinkSlot(b_), 1);
  EXPECT_EQ(l.LinkTypes[1][1], 2);
  EXPECT_EQ(l.LinkNums[1][1], rules_.Num("A"));
  EXPECT_EQ(l.LinkTypes[1][2], 0);
}

TEST_F(Link, ProvisionalZoneOfTheReceiverWithAPartOn) {
  // A mark of 2 while the receiver's own part for this zone is still on. The merge switches the
  // mark to 1 by that part, so no condition is noted in the slot and the giver loses its mark but
  // keeps its part.
  Truth().StatementZones[b_][2] = 2;
  Truth().StatementZones[a_][1] = 0;
  LinkStatements(a_, b_, 0);
  EXPECT_EQ(Zones(b_)[1], 1);
  EXPECT_EQ(Parts(a_), (std::vector<int>{1, 1})) << "nothing moved: b's own part stands for the zone";
  EXPECT_EQ(StatementLinks().LinkTypes[1][2], 0);
  EXPECT_EQ(Zones(a_)[1], 2);
}

TEST_F(Link, FullSlotsMoveTheLevelAndKeepTheZones) {
  // Ten is the full number of slots. Without a slot the origin of a zone could not be noted, so
  // zones stay where they are, while the levels are still merged.
  StatementLinks().LinkCount = 10;
  Truth().Truth.Levels[b_] = 2;
  LinkStatements(a_, b_, 0);
  EXPECT_EQ(Truth().Truth.Levels[b_], 5);
  EXPECT_EQ(Truth().Truth.Levels[a_], 1);
  EXPECT_EQ(Zones(a_), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Zones(b_), (std::vector<int>{0, 1, 0, 0, 0, 0, 0}));
}

// A receiver can become a giver. Its slot is handed on rather than a second one opened, so the
// count stays 1, and the slot still names A for zone 1. Zone 2 was the middle statement's own and
// is now noted with C.
TEST_F(Link, ReceivedZonesGoOnToTheNextReceiver) {
  LinkStatements(a_, b_, 0);  // slot 1: b with zone 1 from A
  LinkStatements(b_, c_, 0);  // the slot passes to c, with b's own inferior part
  const StatementLinkSlots& l = StatementLinks();
  EXPECT_EQ(l.LinkCount, 1);
  EXPECT_EQ(l.LinkGroups[1], c_);
  EXPECT_EQ(l.LinkNums[1][1], rules_.Num("A"));
  EXPECT_EQ(l.LinkNums[1][2], rules_.Num("C"));
  EXPECT_EQ(Zones(c_), (std::vector<int>{1, 1, 0, 0, 1, 0, 0}));
}

TEST_F(Link, ReceivedZonesJoinAReceiverWithASlot) {
  LinkStatements(a_, b_, 0);  // slot 1: b, zone 1 from A
  // Only zone 2 passes here, since zone 1 already left the giver in the first merge.
  LinkStatements(a_, c_, 0);  // slot 2: c, zone 2 from B
  ASSERT_EQ(StatementLinkSlot(c_), 2);
  // Both sides now have a slot, so the entries are joined and the count stays 2. Zone 2 keeps B,
  // because the receiver already had that zone.
  LinkStatements(b_, c_, 0);  // b's slot joins c's: zone 1 comes with A
  const StatementLinkSlots& l = StatementLinks();
  EXPECT_EQ(l.LinkCount, 2);
  EXPECT_EQ(l.LinkNums[2][1], rules_.Num("A")) << "copied from b's slot";
  EXPECT_EQ(l.LinkNums[2][2], rules_.Num("B"));
  EXPECT_EQ(Zones(c_), (std::vector<int>{1, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(Zones(b_), (std::vector<int>{1, 1, 0, 0, 0, 0, 0})) << "c had the zones by then";
}

// A side holds when each of its references meets its need: RefNeed 0 asks that the condition
// holds, 1 that it does not, and 2 asks nothing. A side without references holds.
TEST(CheckStatementRefs, SidesAndNeeds) {
  TestRules rules(R"yaml(
conditions:
  - {name: A, type: value, column: pmHR, op: "<", limit: 40}
  - {name: X, type: value, column: pmHR, op: "<", limit: 41}
statements:
  - {name: S, ru: "s", parts: [A]}
texts:
  - {name: T, side1: {ru: "один", when: [A, not X]}, side2: {ru: "два", when: [S]}}
  - {name: EMPTY, side1: {ru: "пусто"}}
)yaml");
  RuleTruth& t = Truth().Truth;
  const int text = rules.Num("T");
  t.Cond2[rules.Num("A")] = 1;
  EXPECT_TRUE(CheckStatementRefs(text, 1));
  t.Cond2[rules.Num("X")] = 1;
  EXPECT_FALSE(CheckStatementRefs(text, 1)) << "X must not hold";
  t.Cond2[rules.Num("X")] = 0;
  t.Cond2[rules.Num("A")] = 0;
  EXPECT_FALSE(CheckStatementRefs(text, 1)) << "A must hold";
  // Level 1 marks a removed statement, so it does not count as holding; level 2 is the lowest that
  // does.
  t.Levels[rules.Num("S")] = 1;
  EXPECT_FALSE(CheckStatementRefs(text, 2));
  t.Levels[rules.Num("S")] = 2;
  EXPECT_TRUE(CheckStatementRefs(text, 2)) << "a statement from level 2";
  EXPECT_TRUE(CheckStatementRefs(rules.Num("EMPTY"), 1));
  StatementRefRec& r = Rules().StatementRefs[text];
  r.RefNeed[1][1] = 2;  // no requirement on A
  EXPECT_TRUE(CheckStatementRefs(text, 1));
  // A type without truth bytes counts as not holding: it fails a need of 0 and satisfies a need of
  // 1.
  r.RefTypes[1][1] = 8, r.RefNeed[1][1] = 0;
  EXPECT_FALSE(CheckStatementRefs(text, 1)) << "type 8 never holds";
  r.RefNeed[1][1] = 1;
  EXPECT_TRUE(CheckStatementRefs(text, 1));
  // A text has two sides and the table 40 texts, so side 3 and text 41 are answered with false.
  EXPECT_FALSE(CheckStatementRefs(text, 3));
  EXPECT_FALSE(CheckStatementRefs(41, 1));
}

}  // namespace
}  // namespace veltrum

// The truth state: the 2135-byte record with its areas at their offsets, the slots by condition type,
// the two resets and the dumps.
#include "interpretation/conclusion/rule_truth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/record_file.h"
#include "rule_folder.h"

namespace veltrum {
namespace {

// The first and last cell of each area get the values 1 to 21, each used once, so a shifted or
// swapped area shows which cell landed where.
TEST(RuleTruth, AreasAtTheirOffsets) {
  RuleTruth t;
  t.Cond1[1] = 1, t.Cond1[200] = 2, t.Cond2[1] = 3, t.Cond2[360] = 4, t.Cond3[1] = 5, t.Cond3[105] = 6;
  t.Cond4[1] = 7, t.Cond4[90] = 8, t.Cond5[1] = 9, t.Cond5[900] = 10, t.Cond6[1] = 11, t.Cond6[90] = 12;
  t.Levels[1] = 13, t.Levels[115] = 14, t.RefResults[1][1] = 15, t.RefResults[1][2] = 16;
  t.RefResults[40][2] = 17, t.Cond9[1] = 18, t.Cond9[120] = 19, t.Cond10[1] = 20, t.Cond10[75] = 21;
  std::vector<std::uint8_t> b(RuleTruth::kSize);
  t.Encode(b.data());
  // Pairs of offset and value. Each area starts where the previous one ends: Cond1 fills bytes 0
  // to 199, Cond2 bytes 200 to 559. RefResults keeps the two cells of a row together, so [40][2]
  // lies at 1860 + 39 * 2 + 1 = 1939.
  const std::pair<std::size_t, int> at[] = {{0, 1},     {199, 2},   {200, 3},   {559, 4},   {560, 5},   {664, 6},
                                            {665, 7},   {754, 8},   {755, 9},   {1654, 10}, {1655, 11}, {1744, 12},
                                            {1745, 13}, {1859, 14}, {1860, 15}, {1861, 16}, {1939, 17}, {1940, 18},
                                            {2059, 19}, {2060, 20}, {2134, 21}};
  int nonZero = 0;
  for (std::uint8_t x : b) nonZero += x != 0 ? 1 : 0;
  // The buffer starts as zeros and 21 cells were set, so any other count means that a value was
  // lost or written twice.
  EXPECT_EQ(nonZero, 21);
  for (const auto& [off, v] : at) EXPECT_EQ(b[off], v) << "offset " << off;
  EXPECT_EQ(RuleTruth::Decode(b.data()), t);
}

// Slot turns a condition type and a number into a pointer to the truth byte, which can be written
// through. It gives null for a type without an area, such as 0 or 8, and for a number outside 1 to
// the size of the area: 901 is one past the 900 compounds.
TEST(RuleTruth, SlotsByType) {
  RuleTruth t;
  *t.Slot(7, 115) = 4;
  EXPECT_EQ(t.Levels[115], 4);
  *t.Slot(10, 75) = 1;
  EXPECT_EQ(t.Cond10[75], 1);
  EXPECT_EQ(t.Slot(8, 1), nullptr);
  EXPECT_EQ(t.Slot(0, 1), nullptr);
  EXPECT_EQ(t.Slot(5, 901), nullptr);
  EXPECT_EQ(t.Slot(1, 0), nullptr);
  EXPECT_EQ(t.Slot(4, 91), nullptr);
}

// Sets the cells to 1, so that after a reset a 0 shows what was cleared and a 1 what was kept. The
// truth record is filled by decoding a buffer of ones, since each of its bytes is one cell.
void FillState(RuleTruthState& s) {
  std::vector<std::uint8_t> ones(RuleTruth::kSize, 1);
  s.Truth = RuleTruth::Decode(ones.data());
  FillAll(s.FoundLeads1, std::uint8_t{1});
  FillAll(s.FoundLeads2, std::uint8_t{1});
  FillAll(s.FoundLeads3, std::uint8_t{1});
  FillAll(s.FoundLeads5, std::uint8_t{1});
  FillAll(s.FoundLeads9, std::uint8_t{1});
  s.CompoundWinner.Fill(1);
  FillAll(s.StatementPartStates, std::uint8_t{1});
  FillAll(s.StatementZones, std::uint8_t{1});
}

// Rules() and Truth() are global and outlive a test. Emptying the statements drops the Mark values
// one test sets, and the reset takes back its truth and the selection of the dynamics.
class TruthReset : public ::testing::Test {
 protected:
  void TearDown() override {
    Rules().Statements = {};
    ResetStaticTruth();
  }
};

TEST_F(TruthReset, StaticResetClearsAllButFoundLeads9) {
  RuleTruthState& s = Truth();
  FillState(s);
  // Set first, so that the reset has something to undo.
  s.DynamicsSelected = true;
  ResetStaticTruth();
  EXPECT_FALSE(s.DynamicsSelected);
  EXPECT_EQ(s.Truth, RuleTruth{});
  // The highest row of each table is looked at, so a loop that stops one row short fails here.
  EXPECT_EQ(s.FoundLeads1[200][3], 0);
  EXPECT_EQ(s.FoundLeads2[360][1], 0);
  EXPECT_EQ(s.FoundLeads3[105][2], 0);
  EXPECT_EQ(s.FoundLeads5[900][3], 0);
  EXPECT_EQ(s.FoundLeads9[120][3], 1) << "FoundLeads9 is not cleared by the statics reset";
  EXPECT_EQ(s.CompoundWinner[900], 0);
  EXPECT_EQ(s.StatementPartStates[115][8], 0);
  EXPECT_EQ(s.StatementZones[115][7], 0);
}

// Types 1 to 4 keep their truth, while types 5, 6, 9, 10 and the reference results are cleared.
// Statements are treated one by one: number 3, with Mark 2, loses its level, part states and
// zones; number 4, with Mark 1, keeps them.
TEST_F(TruthReset, DynamicResetKeepsTheStaticsOfOrdinaryStatements) {
  auto& st = Rules().Statements;
  // Number 6 lies beyond this count, which the check of Levels[6] relies on.
  st.Count = 5;
  st[3].Mark = 2;  // a dynamics statement
  st[4].Mark = 1;
  RuleTruthState& s = Truth();
  FillState(s);
  ResetDynamicTruth();
  EXPECT_TRUE(s.DynamicsSelected);
  EXPECT_EQ(s.Truth.Cond1[200], 1);
  EXPECT_EQ(s.Truth.Cond2[1], 1);
  EXPECT_EQ(s.Truth.Cond3[1], 1);
  EXPECT_EQ(s.Truth.Cond4[90], 1);
  EXPECT_EQ(s.Truth.Cond5[900], 0);
  EXPECT_EQ(s.Truth.Cond6[1], 0);
  EXPECT_EQ(s.Truth.RefResults[40][2], 0);
  EXPECT_EQ(s.Truth.Cond9[120], 0);
  EXPECT_EQ(s.Truth.Cond10[75], 0);
  EXPECT_EQ(s.Truth.Levels[3], 0);
  EXPECT_EQ(s.Truth.Levels[4], 1);
  EXPECT_EQ(s.Truth.Levels[6], 1) << "beyond the statements loaded nothing is a dynamics statement";
  EXPECT_EQ(s.StatementPartStates[3][8], 0);
  EXPECT_EQ(s.StatementZones[3][7], 0);
  EXPECT_EQ(s.StatementPartStates[4][1], 1);
  EXPECT_EQ(s.StatementZones[4][1], 1);
  EXPECT_EQ(s.CompoundWinner[1], 0);
  EXPECT_EQ(s.FoundLeads5[1][1], 0);
  EXPECT_EQ(s.FoundLeads9[1][1], 0);
  EXPECT_EQ(s.FoundLeads1[1][1], 1);
}

TEST_F(TruthReset, DumpsByTheSelectedRules) {
  testing::RuleFolder folder;
  RuleTruthState& s = Truth();
  s.Truth.Levels[7] = 5;
  s.DynamicsSelected = false;
  ASSERT_EQ(DumpRuleTruth(folder.Dir()), 0);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(folder.File(rulefiles::kUss), bytes), 0);
  ASSERT_EQ(bytes.size(), RuleTruth::kSize);
  // Levels start at byte 1745, so statement 7 is at 1745 + 6. The value 5 tells it apart from a
  // simple truth of 1.
  EXPECT_EQ(bytes[1745 + 6], 5);
  // Checked before the second dump, which makes this file.
  EXPECT_FALSE(folder.Exists(rulefiles::kUsd));
  s.DynamicsSelected = true;
  ASSERT_EQ(DumpRuleTruth(folder.Dir()), 0);
  EXPECT_TRUE(folder.Exists(rulefiles::kUsd));
}

// A link planted at a dump's name (to a file outside the folder, or naming nothing) is replaced by the
// dump; what it pointed to stays as it was, and nothing is made there.
TEST_F(TruthReset, DumpReplacesALinkUnderItsName) {
  namespace fs = std::filesystem;
  testing::RuleFolder folder;
  Truth().DynamicsSelected = false;
  // The target lies in a subdirectory of the temporary folder and so is deleted together with it.
  const fs::path outside = fs::path(folder.Dir()) / "outside";
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    // Each round starts with an empty target directory; otherwise the victim of the first round
    // would still be there when the link is meant to dangle.
    fs::remove_all(outside);
    fs::create_directories(outside);
    if (!dangling) std::ofstream(outside / "victim") << "kept";
    // The first round leaves its dump under this name, and create_symlink fails if the name is
    // taken.
    folder.Remove(rulefiles::kUss);
    fs::create_symlink(outside / "victim", folder.File(rulefiles::kUss));
    ASSERT_EQ(DumpRuleTruth(folder.Dir()), 0);
    EXPECT_FALSE(fs::is_symlink(folder.File(rulefiles::kUss)));
    // The size shows that a complete dump stands under the name, not merely that the link is gone.
    EXPECT_EQ(fs::file_size(folder.File(rulefiles::kUss)), RuleTruth::kSize);
    if (dangling) {
      // Writing through a dangling link would create its target. symlink_status looks at the name
      // itself without following a link there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "victim")));
    } else {
      // Four bytes are the untouched "kept"; a dump written through the link would have made the
      // file longer.
      EXPECT_EQ(fs::file_size(outside / "victim"), 4u);
    }
  }
}

TEST_F(TruthReset, DumpAfterARunOnlyInADebugBuildOutsideBatches) {
  testing::RuleFolder folder;
  AnalysisGlobals& g = Glob();
  const std::string savedDir = Startup().USDir;
  Startup().USDir = folder.Dir().string();
  Truth().DynamicsSelected = false;
  struct Case {
    bool debug, batch, written;
  };
  // Of the three combinations only a debug build outside a batch writes. The written case comes
  // last, and the removal at the start of each round makes the check speak for that round alone.
  for (const Case c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    folder.Remove(rulefiles::kUss);
    g.DebugBuild = c.debug;
    g.BatchMode = c.batch;
    DumpRuleTruthAfterRun();
    EXPECT_EQ(folder.Exists(rulefiles::kUss), c.written) << c.debug << c.batch;
  }
  g.DebugBuild = false;
  g.BatchMode = false;
  Startup().USDir = savedDir;
}

}  // namespace
}  // namespace veltrum

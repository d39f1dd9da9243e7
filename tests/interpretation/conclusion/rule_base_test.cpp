// The loader: it reads what the compiler writes, stops each group as the stop rules say, keeps
// RuleLoadError at 1 for a broken statics set and flags a broken dynamics set, refuses files longer
// than their tables, and leaves no file open.
#include "interpretation/conclusion/rule_base.h"

#include <gtest/gtest.h>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/status.h"
#include "rule_folder.h"

namespace veltrum {
namespace {

using testing::kSmallRuleSource;
using testing::RuleFolder;

// Returns -1 for a file the report does not list, so a file left out of the counts cannot pass for
// one that was read and held 0 records.
int CountOf(const RuleLoadReport& r, std::string_view file) {
  for (const auto& [f, n] : r.counts)
    if (f == file) return n;
  return -1;
}

int StatusOf(const RuleLoadReport& r, std::string_view file) {
  for (const auto& f : r.failed)
    if (f.file == file) return f.status;
  return 0;
}

// Records are numbered from 1. The counts are asserted first because the loop indexes both tables
// up to a.Count; a failed ASSERT leaves only this helper, and the calling test goes on to the next
// table.
template <class Rec, int Cap>
void ExpectSameTable(const RuleTable<Rec, Cap>& a, const RuleTable<Rec, Cap>& b, const char* what) {
  ASSERT_EQ(a.Count, b.Count) << what;
  for (int k = 1; k <= a.Count; ++k) EXPECT_EQ(a[k], b[k]) << what << " record " << k;
}

// LoadRuleBase fills process-wide state, so TearDown puts back an empty rule base and a zero
// RuleLoadError for the next test. Other globals are not reset here: a test that changes the
// conclusion language, USDir or the service hook restores them itself.
class Loader : public ::testing::Test {
 protected:
  void TearDown() override {
    Rules() = RuleBase{};
    Glob().RuleLoadError = 0;
  }
  RuleFolder folder;
};

TEST_F(Loader, ReadsWhatTheCompilerWrites) {
  folder.Write(kSmallRuleSource);
  // Set to the opposite of what the load must leave, so that the check at the end shows the load
  // itself selecting the statics.
  Truth().DynamicsSelected = true;
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  const RuleBase& rb = Rules();
  // The tables the compiler holds in memory are the reference; the loaded ones have been through
  // the files.
  const RuleBase& c = *folder.Compiled().rules;
  EXPECT_EQ(r.ruleLoadError, 0);
  EXPECT_EQ(Glob().RuleLoadError, 0);
  EXPECT_TRUE(r.failed.empty());
  EXPECT_FALSE(rb.StaticsFailed || rb.DynamicsFailed);
  EXPECT_EQ(rb.StaticProgram, c.StaticProgram);
  EXPECT_EQ(rb.DynamicProgram, c.DynamicProgram);
  ExpectSameTable(rb.FeatureConds, c.FeatureConds, "us1");
  ExpectSameTable(rb.ValueConds, c.ValueConds, "us2");
  ExpectSameTable(rb.ColumnConds, c.ColumnConds, "us3");
  ExpectSameTable(rb.LeadPairConds, c.LeadPairConds, "us4");
  ExpectSameTable(rb.CompoundConds, c.CompoundConds, "us5");
  ExpectSameTable(rb.DynCompoundConds, c.DynCompoundConds, "ud5");
  ExpectSameTable(rb.CountConds, c.CountConds, "us6");
  ExpectSameTable(rb.DynCountConds, c.DynCountConds, "ud6");
  ExpectSameTable(rb.Statements, c.Statements, "us7");
  ExpectSameTable(rb.StatementRefs, c.StatementRefs, "us8");
  ExpectSameTable(rb.DynamicsConds, c.DynamicsConds, "ud9");
  ExpectSameTable(rb.PresenceConds, c.PresenceConds, "ud10");
  ExpectSameTable(rb.DynamicsRemarks, c.DynamicsRemarks, "ud91");
  EXPECT_EQ(rb.DynamicsTable, c.DynamicsTable);
  EXPECT_EQ(rb.StatementGroups, c.StatementGroups);
  EXPECT_EQ(rb.Statements.Count, 115);
  EXPECT_EQ(CountOf(r, "us7.dta"), 115);
  EXPECT_EQ(CountOf(r, "ud91.dta"), 4);
  EXPECT_EQ(CountOf(r, "usp.dta"), 1);
  EXPECT_TRUE(folder.Exists(rulefiles::kUss));
  EXPECT_TRUE(folder.Exists(rulefiles::kUsd));
  EXPECT_FALSE(Truth().DynamicsSelected) << "the statics are selected after the load";
  EXPECT_EQ(OpenRuleFileCount(), 0);
}

TEST_F(Loader, EmptyFolderLoadsNothing) {
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(r.ruleLoadError, 1);
  EXPECT_EQ(Glob().RuleLoadError, 1);
  EXPECT_TRUE(r.staticsFailed && r.dynamicsFailed);
  for (const auto& [file, n] : r.counts) EXPECT_EQ(n, 0) << file;
  // Each group stops at its first file: us0, ud0 and ud9 are the failures (us0 once).
  ASSERT_EQ(r.failed.size(), 3u);
  EXPECT_EQ(StatusOf(r, "us0.dta"), status::kFileNotFound);
  EXPECT_EQ(StatusOf(r, "ud0.dta"), status::kFileNotFound);
  EXPECT_EQ(StatusOf(r, "ud9.dta"), status::kFileNotFound);
  EXPECT_FALSE(folder.Exists(rulefiles::kUss));
  EXPECT_FALSE(folder.Exists(rulefiles::kUsd));
  EXPECT_EQ(OpenRuleFileCount(), 0);
}

TEST_F(Loader, MissingStatementsKeepTheLoadErrorSet) {
  folder.Write(kSmallRuleSource);
  folder.Remove(rulefiles::kUs7);
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  // As written RuleLoadError would end at 0 (the final read of us0.dta succeeds) and every ECG would
  // read as normal; a broken statics set keeps it at 1.
  EXPECT_EQ(Glob().RuleLoadError, 1);
  EXPECT_TRUE(Rules().StaticsFailed);
  EXPECT_FALSE(Rules().DynamicsFailed);
  EXPECT_EQ(Rules().Statements.Count, 0);
  EXPECT_EQ(Rules().StatementRefs.Count, 0) << "the group stopped at us7.dta";
  // Tables read before us7.dta keep their records. A stopped group does not empty what it has
  // already loaded, so an incomplete set is recognised by StaticsFailed, not by empty tables.
  EXPECT_GT(Rules().CompoundConds.Count, 0);
  EXPECT_GT(Rules().DynCompoundConds.Count, 0) << "the dynamics still load";
  EXPECT_EQ(StatusOf(r, "us7.dta"), status::kFileNotFound);
  EXPECT_FALSE(folder.Exists(rulefiles::kUss));
  EXPECT_TRUE(folder.Exists(rulefiles::kUsd));
}

TEST_F(Loader, ShortGroupsFileStopsTheStatics) {
  folder.Write(kSmallRuleSource);
  // usp.dta holds one record, so a single missing byte makes it unreadable. Unlike a damaged
  // us2.dta, which lets the statics go on, this read error ends the group before us7.dta and
  // us8.dta.
  folder.Resize(rulefiles::kUsp, StatementGroupsRec::kSize - 1);
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(StatusOf(r, "usp.dta"), status::kReadError);
  EXPECT_EQ(Glob().RuleLoadError, 1);
  EXPECT_EQ(Rules().Statements.Count, 0);
  EXPECT_EQ(Rules().StatementRefs.Count, 0);
  EXPECT_FALSE(folder.Exists(rulefiles::kUss));
}

TEST_F(Loader, ThreeRemarksAreABrokenDynamicsSet) {
  folder.Write(kSmallRuleSource);
  // The file ends on a record boundary, so no record is cut. The error comes from the number
  // alone: the full set has 4 remarks, here there are 3, and those three stay in the table.
  folder.Resize(rulefiles::kUd91, 3 * DynamicsRemarkRec::kSize);
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(Rules().DynamicsRemarks.Count, 3);
  EXPECT_EQ(StatusOf(r, "ud91.dta"), status::kReadError);
  EXPECT_TRUE(Rules().DynamicsFailed);
  EXPECT_EQ(Glob().RuleLoadError, 0) << "the statics are sound";
  EXPECT_EQ(CountOf(r, "ud92.dta"), 1) << "a failed read does not stop the group";
  EXPECT_TRUE(folder.Exists(rulefiles::kUsd));
}

// ud6.dta follows ud5.dta in one group and is not reached, while ud9.dta belongs to another group
// and loads. A broken dynamics set raises DynamicsFailed only and leaves the load error at 0.
TEST_F(Loader, MissingDynamicCompoundsStopTheirGroupOnly) {
  folder.Write(kSmallRuleSource);
  folder.Remove(rulefiles::kUd5);
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(Rules().DynCountConds.Count, 0);
  EXPECT_GT(Rules().DynamicsConds.Count, 0);
  EXPECT_TRUE(Rules().DynamicsFailed);
  EXPECT_EQ(r.ruleLoadError, 0);
  EXPECT_TRUE(folder.Exists(rulefiles::kUsd)) << "the extras group had no failed open";

  // The comparison then writes its own line instead of claiming that nothing changed.
  RuleFolder data;
  AnalysisGlobals& g = Glob();
  g.ZaklFile.Assign(data.Dir() / "t_zakl.txt");
  g.ZaklFile.Rewrite();
  EXPECT_TRUE(WriteDynamicsRulesMissing());
  g.ZaklFile.Close();
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(data.Dir() / "t_zakl.txt", bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), DynamicsRulesMissingLine() + "\r\n");
  // in the language of the conclusion
  const bool russian = g.RusConclusion;
  g.RusConclusion = true;
  EXPECT_EQ(DynamicsRulesMissingLine(), Ansi("-Правила динамики не загружены: изменения заключения не оценивались"));
  g.RusConclusion = false;
  EXPECT_EQ(DynamicsRulesMissingLine(), "-Dynamics rules not loaded: the changes of the conclusion were not assessed");
  g.RusConclusion = russian;
}

TEST_F(Loader, SoundDynamicsWriteNoMissingLine) {
  folder.Write(kSmallRuleSource);
  LoadRuleBase(folder.Dir());
  RuleFolder data;
  AnalysisGlobals& g = Glob();
  g.ZaklFile.Assign(data.Dir() / "t_zakl.txt");
  g.ZaklFile.Rewrite();
  EXPECT_FALSE(WriteDynamicsRulesMissing());
  g.ZaklFile.Close();
  // Rewrite creates the file, so size 0 shows that nothing was written; a missing file would throw
  // instead of passing.
  EXPECT_EQ(std::filesystem::file_size(data.Dir() / "t_zakl.txt"), 0u);
}

// Builds the bytes of a us8.dta with n records, numbered 1 to n. Record k starts at (k - 1) *
// kSize: record 1 at offset 0, record 40 after 39 whole records.
std::vector<std::uint8_t> RefRecords(int n) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * StatementRefRec::kSize);
  for (int k = 1; k <= n; ++k) {
    StatementRefRec r;
    r.Num = static_cast<std::int16_t>(k);
    r.Placement = 1;
    r.Encode(bytes.data() + static_cast<std::size_t>(k - 1) * StatementRefRec::kSize);
  }
  return bytes;
}

TEST_F(Loader, FortyReferencesFillTheirTable) {
  folder.Write(kSmallRuleSource);
  folder.WriteBytes(rulefiles::kUs8, RefRecords(40));
  RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(Rules().StatementRefs.Count, 40);
  EXPECT_EQ(Rules().StatementRefs[40].Num, 40);
  EXPECT_TRUE(r.failed.empty());
  // ... and their results fill the reference-result area exactly: 80 bytes from offset 1860.
  RuleTruth t;
  // Row 40, column 2 is the last cell. With two one-byte cells to a row its place is (40 - 1) * 2
  // + (2 - 1) = 79, which is byte 1860 + 79 = 1939 of the encoded block.
  t.RefResults[40][2] = 1;
  std::vector<std::uint8_t> b(RuleTruth::kSize);
  t.Encode(b.data());
  EXPECT_EQ(b[1860 + 79], 1);
  // A 41st record is refused: the table keeps its capacity and the statics count as broken.
  folder.WriteBytes(rulefiles::kUs8, RefRecords(41));
  r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(Rules().StatementRefs.Count, 40);
  EXPECT_EQ(StatusOf(r, "us8.dta"), kRuleFileTooLong);
  EXPECT_EQ(Glob().RuleLoadError, 1);
  EXPECT_EQ(OpenRuleFileCount(), 0);
}

TEST_F(Loader, PartialLastRecordFailsItsFile) {
  folder.Write(kSmallRuleSource);
  const auto size = std::filesystem::file_size(folder.File(rulefiles::kUs2));
  // Ten bytes are less than a record, so the division below drops them: the whole records in front
  // are kept, and only the tail makes the read fail.
  folder.Resize(rulefiles::kUs2, size + 10);
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_EQ(Rules().ValueConds.Count, static_cast<int>(size / ValueCondRec::kSize));
  EXPECT_EQ(StatusOf(r, "us2.dta"), status::kReadError);
  EXPECT_EQ(Glob().RuleLoadError, 1);
  EXPECT_GT(Rules().Statements.Count, 0) << "a failed read of another file than usp.dta does not stop the group";
}

TEST_F(Loader, NamesWithoutRegardToCase) {
  folder.Write(kSmallRuleSource);
  // The rename matters only on a file system that tells upper from lower case; elsewhere the old
  // name would open the file anyway.
  std::filesystem::rename(folder.File("us1.dta"), folder.Dir() / "US1.DTA");
  const RuleLoadReport r = LoadRuleBase(folder.Dir());
  EXPECT_TRUE(r.failed.empty());
  EXPECT_GT(Rules().FeatureConds.Count, 0);
}

TEST_F(Loader, ReloadStartsFromEmptyTables) {
  folder.Write(kSmallRuleSource);
  LoadRuleBase(folder.Dir());
  RuleFolder empty;
  // Nothing can be read from the second folder, so any record left afterwards would come from the
  // first load, and old rules would stay in use after a failed reload.
  LoadRuleBase(empty.Dir());
  EXPECT_EQ(Rules().Statements.Count, 0);
  EXPECT_EQ(Rules().StatementGroups, StatementGroupsRec{});
}

TEST_F(Loader, ToolReadTakesEveryFileOnItsOwn) {
  folder.Write(kSmallRuleSource);
  folder.Remove(rulefiles::kUs7);
  // The loads in these tests leave 0 or 1, so a 7 that is still there shows that the read left the
  // global alone.
  Glob().RuleLoadError = 7;
  RuleBase rb;
  const RuleLoadReport r = ReadRuleFiles(folder.Dir(), rb);
  EXPECT_GT(rb.StatementRefs.Count, 0) << "read although us7.dta is missing";
  EXPECT_EQ(StatusOf(r, "us7.dta"), status::kFileNotFound);
  EXPECT_EQ(Glob().RuleLoadError, 7) << "no globals touched";
  EXPECT_FALSE(folder.Exists(rulefiles::kUss));
}

TEST_F(Loader, CheckAndCloseOperations) {
  AnalysisGlobals& g = Glob();
  CheckRuleFileIO("/us/us3.dta", status::kReadError);
  EXPECT_EQ(g.RuleLoadError, 1);
  EXPECT_EQ(g.RuleIOResult, status::kReadError);
  // Each check overwrites both fields, so a later success wipes out an earlier failure. The loader
  // therefore cannot rely on the last check and has to hold RuleLoadError at 1 for a broken
  // statics set.
  CheckRuleFileIO("/us/us3.dta", 0);
  EXPECT_EQ(g.RuleLoadError, 0);
  EXPECT_EQ(g.RuleIOResult, 0);
  // 55 is a marker: a close that stored its own result, even 0, would replace it.
  g.RuleIOResult = 55;
  CloseStaticRuleFiles();
  CloseDynamicRuleFiles();
  EXPECT_EQ(g.RuleIOResult, 55) << "with nothing open the closes have no effect";
}

TEST_F(Loader, StartUpServiceLoadsTheRuleFolder) {
  folder.Write(kSmallRuleSource);
  const std::string saved = Startup().USDir;
  Startup().USDir = folder.Dir().string();
  InstallRuleBaseService();
  services::LoadRuleBase();
  EXPECT_EQ(Rules().Statements.Count, 115);
  // The hook and the folder are process-wide and outside TearDown; left in place, they would carry
  // over into later tests.
  services::Interpretation().LoadRuleBase = nullptr;
  Startup().USDir = saved;
}

TEST(OppositeLeads, Table) {
  // Entry lead - 1 lists the leads opposite to that lead. The table itself has four slots for each
  // lead and marks unused ones with 0, which the loop drops. The relation is not symmetric: lead 7
  // names 3, 6, 11 and 12, but lead 3 does not name 7 and lead 11 names none.
  const std::vector<std::vector<int>> expected = {{3, 6}, {}, {1, 5, 8, 9}, {}, {3, 6}, {1, 5, 8, 9},
                                                  {3, 6, 11, 12}, {3, 6, 11, 12}, {3, 6}, {}, {}, {}};
  for (int lead = 1; lead <= 12; ++lead) {
    std::vector<int> got;
    for (int i = 1; i <= 4; ++i)
      if (OppositeLeads()[lead][i] != 0) got.push_back(OppositeLeads()[lead][i]);
    EXPECT_EQ(got, expected[static_cast<std::size_t>(lead - 1)]) << "lead " << lead;
  }
}

}  // namespace
}  // namespace veltrum

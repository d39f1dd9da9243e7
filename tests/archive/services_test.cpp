// Start-up of the database by the main window, and the neighbours' calls with their test double.
#include "archive/services.h"

#include <gtest/gtest.h>

#include <memory>

#include "archive/analysis_globals.h"
#include "platform/message_box.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/temp_archive.h"

namespace veltrum {
namespace {

using testing::TempArchive;

// The message sink, the installed service bodies and the main database pointer are shared by the
// whole process, so each test has to put them back for the next.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetMessages(&messages_); }
  void TearDown() override {
    SetMessages(previous_);
    services::Interpretation() = {};
    // The database object belongs to the test body and is already destroyed here, so the pointer
    // must not be kept.
    SetMainDB(nullptr);
  }
  RecordingMessageSink messages_;
  MessageSink* previous_ = nullptr;
};

TEST_F(ServicesTest, StartUpOnAFolderWithoutArchiveShowsTheErrorAndFails) {
  TempArchive a(2);
  std::filesystem::remove(a.File("ekg2.dta"));
  auto db = std::make_unique<TVeltrumECG_DB>();
  EXPECT_FALSE(services::StartUpDatabase(*db, a.Dir(), "/nonexistent-us", false));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, Ansi("База данных не найдена! Программа будет закрыта"));
  // A failed start leaves no trace: the object has no path and is not registered as the main
  // database.
  EXPECT_EQ(db->DBPath(), "");
  EXPECT_EQ(MainDB(), nullptr);
}

TEST_F(ServicesTest, StartUpResetsTheRunAndOpensTheArchive) {
  TempArchive a(3);
  std::filesystem::remove(a.File("dgncodes.dta"));
  AnalysisGlobals& g = Glob();
  // Leftovers of an earlier run, each chosen to differ from the value expected after start-up, so
  // the reset is visible.
  g.AnalysisFailed = true;
  g.VerificationMode = true;
  g.TraceStage2 = 5;
  g.TraceStage4 = 0;
  int ruleLoads = 0;
  services::Interpretation().LoadRuleBase = [&ruleLoads] { ++ruleLoads; };
  auto db = std::make_unique<TVeltrumECG_DB>();
  ASSERT_TRUE(services::StartUpDatabase(*db, a.Dir(), "/us", true));
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(MainDB(), db.get());
  EXPECT_EQ(db->DBSize(), 3);
  EXPECT_EQ(db->USPath(), "/us");
  EXPECT_EQ(Startup().DBDir, a.Dir());
  EXPECT_EQ(ruleLoads, 1);
  EXPECT_EQ(g.ProcessMode, 1);
  EXPECT_FALSE(g.AnalysisFailed);
  EXPECT_FALSE(g.VerificationMode);
  EXPECT_EQ(g.TraceStage2, 0);
  EXPECT_EQ(g.TraceStage4, 1);
  EXPECT_EQ(g.DebugBuild, IsDebugBuild());
  EXPECT_TRUE(std::filesystem::exists(a.File("dgncodes.dta")));
}

TEST_F(ServicesTest, StartUpNamesTheRecordFileItCouldNotCreate) {
  TempArchive a(2);
  for (const char* name : {"ekgp.dta", "ekgd.dta"}) std::filesystem::remove(a.File(name));
  // Without the write right on the folder, existing files still open but no new one can be
  // created.
  std::filesystem::permissions(a.Dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    const testing::WithoutFileOverride asClinicUser;
    auto db = std::make_unique<TVeltrumECG_DB>();
    // Record files that cannot be created do not stop the start, unlike a missing ekg2.dta. Two
    // are missing, but a single message names the first.
    EXPECT_TRUE(services::StartUpDatabase(*db, a.Dir(), "/us", false));
  }
  std::filesystem::permissions(a.Dir(), std::filesystem::perms::owner_all);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, Ansi("Нет доступа к файлу ekgp.dta"));
}

TEST_F(ServicesTest, CallWithoutInstalledBodyThrows) {
  EXPECT_THROW(services::RunAnalysis(), services::ServiceMissing);
  EXPECT_THROW(services::Processing(), services::ServiceMissing);
}

// The conclusion file as the driver and the writer leave it, read back by LoadDecision.
TEST_F(ServicesTest, ConclusionOfARunReadsBackIntoTheLists) {
  const struct {
    bool refuse;
    DecisionList main;
  } cases[] = {{false, {{Ansi("Синусовый ритм"), 1}, {Ansi("Норма"), 0}}}, {true, {{Ansi("Отказ"), 2}}}};
  for (const auto& c : cases) {
    TempArchive a(1);
    // Declared after the archive, so the database is destroyed before the archive's folder goes.
    auto db = std::make_unique<TVeltrumECG_DB>();
    ASSERT_TRUE(services::StartUpDatabase(*db, a.Dir(), a.Dir(), true));
    services::InstallConclusionDouble({"7", Ansi("Синусовый ритм"), "0", Ansi("Норма")}, c.refuse);
    // Cleared so that a cito left by the case before cannot pass for this one's.
    Glob().CurZaklu = Zaklu{};
    services::RunAnalysis();
    // After a refusal BuildConclusion is skipped, and LoadDecision must still find the refusal
    // text, with cito 4.
    if (!Glob().AnalysisFailed) services::BuildConclusion();
    db->LoadDecision();
    EXPECT_EQ(db->DMain, c.main);
    EXPECT_EQ(Glob().CurZaklu.cito, c.refuse ? 4 : 0);
    EXPECT_FALSE(Glob().ZaklFile.IsOpen());
  }
  // The refusing case comes last and TearDown does not reset this flag, so it would carry over
  // into later tests.
  Glob().AnalysisFailed = false;
}

}  // namespace
}  // namespace veltrum

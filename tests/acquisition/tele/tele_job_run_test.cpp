// The tele-ECG job run with the real readers on job trees of the simulated tele-ECG system: what is
// stored, what the sender is told, and where each fault stops the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "acquisition/tele/simulators/tele_sim.h"
#include "acquisition/tele/tele_qor_work.h"
#include "archive/archive_maker.h"
#include "archive/pos_obj.h"
#include "archive/store_test_hook.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "tests/support/store_meanwhile.h"
#include "ui/windows/program/tele_job.h"

namespace veltrum::acquisition {
namespace {

namespace fs = std::filesystem;
using sim::TTeleFault;

class FakeKatalog : public ui::TCatalogWindow {
 public:
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const ui::TPlacement&) override {}
  int ShowModalAt(const ui::TPlacement&) override { return 0; }
  int ActualListSize() const override { return 1; }
  void SetDinMode(bool) override {}
  void SetPacientNum(std::int32_t) override {}
  // As the archive window's row refresh tells a failed read.
  void LoadOnePacientRec(std::int32_t) override {
    if (!message.empty()) Messages().Show(MessageKind::Error, message);
  }
  std::int32_t PacientNum() const override { return 0; }
  int SelectedRow() const override { return -1; }
  int RowCount() const override { return 0; }
  std::int32_t RowNumber(int) const override { return 0; }
  void SelectRow(int) override {}
  std::string message;
};

class FakeECGWork : public ui::TECGWorkWindow {
 public:
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const ui::TPlacement&) override {}
  int ShowModalAt(const ui::TPlacement&) override { return 1; }
  // As the analysis tells what it could not do.
  void Processing() override {
    ++analyses;
    if (!message.empty()) Messages().Show(MessageKind::Warning, message);
  }
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>&) override { return {}; }
  int analyses = 0;
  std::string message;
};

class FakeDoctorWait : public ui::TDoctorWaitWindow {
 public:
  int ShowModal() override { return 2; }
};

std::string FileText(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TeleJobRun : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tele_job_run_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    std::string error;
    ASSERT_EQ(MakeArchive(Archive(), 5, error), kMakeArchiveOk) << error;
    db_.SetDBPath(Archive().string());
    SetMainDB(&db_);
    previous_ = SetMessages(&messages_);
    ecg_ = std::make_unique<tarr>(sim::SimulatedEcg(7));
  }
  void TearDown() override {
    SetMessages(previous_);
    SetMainDB(nullptr);
    fs::remove_all(base_);
  }
  fs::path Archive() const { return base_ / "DTA"; }
  fs::path Tree() const { return base_ / "tree"; }

  fs::path Job(TTeleFault fault) {
    std::string error;
    const fs::path job = sim::WriteTeleJob(Tree(), *ecg_, fault, error);
    EXPECT_FALSE(job.empty()) << error;
    return job;
  }
  void Run(const fs::path& job) {
    ui::TWorkWindows w;
    w.Katalog = &katalog_;
    w.ECGWork = &ecgWork_;
    w.DoctorWait = &doctorWait_;
    ui::RunTeleQORJob(job.string(), readers_, db_, w, ui::TScreenArea{1280, 1000});
  }
  std::int32_t StoredLastNum() const {
    TVeltrumECG_DB again;
    again.SetDBPath(Archive().string());
    return again.LastNum().Num();
  }

  fs::path base_;
  TVeltrumECG_DB db_;
  RecordingMessageSink messages_;
  MessageSink* previous_ = nullptr;
  TTeleQORReaders readers_;
  FakeKatalog katalog_;
  FakeECGWork ecgWork_;
  FakeDoctorWait doctorWait_;
  std::unique_ptr<tarr> ecg_;
};

TEST_F(TeleJobRun, StoresTheSimulatedJob) {
  const fs::path job = Job(TTeleFault::None);
  const std::int32_t last = StoredLastNum();
  Run(job);
  const std::int32_t n = StoredLastNum();
  ASSERT_NE(n, last);
  EXPECT_EQ(ecgWork_.analyses, 1);
  EXPECT_TRUE(fs::exists(job / "Result.txt"));
  EXPECT_FALSE(fs::exists(job / "Text.err"));
  TVeltrumECG_DB again;
  again.SetDBPath(Archive().string());
  again.Pacient().SetPacientNum(n);
  const TPacientInfo& p = again.Pacient();
  EXPECT_EQ(codepage::Ansi1251ToUtf8(p.FIO()), "ИВАНОВ И.И.");
  EXPECT_EQ(p.BirthYear2Digit(), 56);
  EXPECT_EQ(p.Sex(), sMale);
  EXPECT_EQ(p.Constitution(), 2);
  EXPECT_EQ(p.DiagnosCode1(), 3);
  EXPECT_EQ(p.DiagnosCode2(), 25);
  EXPECT_EQ(p.InputDate(), 40256);  // 19 March 2010
  EXPECT_EQ(p.OO().Strok1, 12);
  const tarr& t = p.T_WithOut_Filter();
  for (int i : {1, 1000, 2500}) {
    EXPECT_EQ(t[1][i], (*ecg_)[1][i]) << i;
    EXPECT_EQ(t[2][i], (*ecg_)[2][i]) << i;
    EXPECT_EQ(t[3][i], (*ecg_)[2][i] - (*ecg_)[1][i]) << i;
    EXPECT_EQ(t[12][i], (*ecg_)[12][i]) << i;
  }
}

// A message of the analysis or of the archive window's row refresh is shown once the job's store has let
// the folder's lock go: another program's store (the tool, waiting a second at most for the lock) goes
// through while the box is open, and the job's examination is stored too.
TEST_F(TeleJobRun, MessagesOfTheStoreAreShownAfterItsLock) {
  for (const bool analysis : {true, false}) {
    SCOPED_TRACE(analysis ? "the analysis" : "the row refresh");
    const std::string text = analysis ? "analysis message" : "row message";
    ecgWork_.message = analysis ? text : "";
    katalog_.message = analysis ? "" : text;
    messages_.shown.clear();
    fs::remove_all(Tree());
    const std::int32_t before = StoredLastNum();
    test_support::StoreWhileShownSink storing(VELTRUM_TOOL_PATH, Archive(), messages_);
    SetMessages(&storing);
    Run(Job(TTeleFault::None));
    SetMessages(&messages_);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, text);
    EXPECT_EQ(storing.stores, std::vector<int>{0});
    EXPECT_EQ(StoredLastNum(), before + 2);
  }
}

// The examination stored, then not read back (its conclusion's name taken by a folder as the store
// committed): the store is kept, and the sender is told it is there, not that the save failed.
TEST_F(TeleJobRun, ReadBackFailureAfterTheStoreSaysTheEcgIsStored) {
  const fs::path job = Job(TTeleFault::None);
  const std::int32_t last = StoredLastNum();
  std::int32_t stored = 0;
  {
    const TStoreTestHookScope hook([&](const StoreStep& step) {
      if (step.kind == StoreStep::kCommitted) {
        TPosObj pos;
        pos.SetPath(Archive().string());
        stored = pos.Num();
        fs::create_directory(Archive() / ("d" + std::to_string(stored) + ".dta"));
      }
      return StoreHookAnswer::kGoOn;
    });
    Run(job);
  }
  ASSERT_NE(stored, last);
  EXPECT_EQ(StoredLastNum(), stored);
  const std::string told = codepage::Ansi1251ToUtf8(FileText(job / "Text.err"));
  EXPECT_EQ(told.rfind("ЭКГ сохранена в архиве под номером " + std::to_string(stored) + ", но не прочитана из него: ", 0), 0u)
      << told;
  EXPECT_FALSE(fs::exists(job / "Result.txt"));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(codepage::Ansi1251ToUtf8(messages_.shown.front().text) + "\r\n", told);
}

// A job whose Data.bin ends inside its last frame: stored, the cut values read as 0.
TEST_F(TeleJobRun, CutFrameIsStoredWithZeros) {
  Run(Job(TTeleFault::CutFrame));
  TVeltrumECG_DB again;
  again.SetDBPath(Archive().string());
  again.Pacient().SetPacientNum(again.LastNum().Num());
  const tarr& t = again.Pacient().T_WithOut_Filter();
  EXPECT_EQ(t[9][2500], (*ecg_)[9][2500]);  // V3, the fifth value, is whole
  EXPECT_EQ(t[11][2500], 0);                // V5 and V6 were cut
  EXPECT_EQ(t[12][2500], 0);
}

TEST_F(TeleJobRun, MissingDataBinIsToldInTextErr) {
  const fs::path job = Job(TTeleFault::MissingDataBin);
  const std::int32_t last = StoredLastNum();
  Run(job);
  EXPECT_EQ(codepage::Ansi1251ToUtf8(FileText(job / "Text.err")), "Не получен файл с ЭКГ!\r\n");
  EXPECT_EQ(StoredLastNum(), last);
  EXPECT_EQ(ecgWork_.analyses, 0);
}

// A reader's refusal stops the run where it occurs: nothing stored, nothing written to the job folder.
TEST_F(TeleJobRun, ReaderRefusalsStopTheRun) {
  for (TTeleFault fault : {TTeleFault::FewChannels, TTeleFault::BadTicks, TTeleFault::EscapingId}) {
    fs::remove_all(Tree());
    const fs::path job = Job(fault);
    const std::int32_t last = StoredLastNum();
    EXPECT_THROW(Run(job), TTeleJobError) << int(fault);
    EXPECT_EQ(StoredLastNum(), last) << int(fault);
    for (const char* f : {"Text.err", "Text.msg", "Result.txt"}) EXPECT_FALSE(fs::exists(job / f)) << f;
  }
  EXPECT_EQ(ecgWork_.analyses, 0);
}

// The escaping identifier names a patient outside the tree, where a readable description waits: it is
// never read.
TEST_F(TeleJobRun, EscapingIdentifierReadsNothingOutsideTheTree) {
  const fs::path job = Job(TTeleFault::EscapingId);
  const fs::path outside = Tree().parent_path() / "escape";
  fs::create_directories(outside);
  std::ofstream(outside / "DATA.xml") << sim::PatientXml({});
  for (const char* id : {"..", ".", "a/b", "..\\x", "a\x01"})
    EXPECT_THROW(ui::PatientFolderPath(ui::JobFolderPath(job.string()), id), TTeleJobError) << id;
  EXPECT_THROW(ui::PatientFolderPath(ui::JobFolderPath(job.string()), std::string(256, 'a')), TTeleJobError);
  EXPECT_EQ(ui::PatientFolderPath(ui::JobFolderPath(job.string()), std::string(255, 'a')),
            (Tree() / "Objects" / std::string(255, 'a')).string());
  EXPECT_THROW(Run(job), TTeleJobError);
  EXPECT_EQ(ecgWork_.analyses, 0);
}

// A patient description that names an external entity is not well-formed for us: the run stops at it,
// nothing is stored, and the entity's marker reaches neither the archive nor the answers to the sender.
TEST_F(TeleJobRun, ExternalEntityStopsTheRun) {
  const fs::path job = Job(TTeleFault::ExternalEntity);
  const std::int32_t last = StoredLastNum();
  EXPECT_THROW(Run(job), TTeleJobError);
  EXPECT_EQ(ecgWork_.analyses, 0);
  EXPECT_EQ(StoredLastNum(), last);
  for (const fs::path& dir : {Archive(), job})
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(FileText(e.path()).find(sim::kEntityMarker), std::string::npos) << e.path();
}

// Links planted in the job folder under the names the answers' temporary files once had are never
// written through: the answers are written, and the file outside the folder keeps its bytes.
TEST_F(TeleJobRun, LinksPlantedForTheAnswersAreNotFollowed) {
  const fs::path victim = base_ / "victim.txt";
  for (TTeleFault fault : {TTeleFault::None, TTeleFault::MissingDataBin}) {
    fs::remove_all(Tree());
    const fs::path job = Job(fault);
    std::ofstream(victim, std::ios::binary) << "keep";
    for (const char* f : {"Result.txt", "Text.msg", "Text.err"}) fs::create_symlink(victim, job / (std::string(f) + ".tmp~"));
    Run(job);
    EXPECT_EQ(FileText(victim), "keep") << int(fault);
    const char* answer = fault == TTeleFault::None ? "Result.txt" : "Text.err";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(job / answer))) << answer;
    EXPECT_NE(FileText(job / answer), "") << answer;
  }
}

}  // namespace
}  // namespace veltrum::acquisition

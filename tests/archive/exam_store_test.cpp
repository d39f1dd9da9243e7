// The one store of examinations: all or nothing across the record files (failing files, a full disk),
// the rollback of a store that crashed, and two programs storing into one folder at once.
#include "archive/exam_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_reading.h"
#include "archive/new_examination.h"
#include "archive/pos_obj.h"
#include "archive/store_journal.h"
#include "archive/store_test_hook.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/folder_lock.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/message_capture.h"
#include "tests/archive/temp_archive.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/other_program.h"
#include "tests/support/store_meanwhile.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using testing::MessageCapture;
using testing::TempArchive;

// Every file of the folder by name, but the lock file (which only says who may write).
std::map<std::string, std::vector<std::uint8_t>> FolderBytes(const std::string& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == kFolderLockName) continue;
    std::vector<std::uint8_t> b;
    if (e.is_regular_file()) ReadWholeFile(e.path(), b);
    files[name] = std::move(b);
  }
  return files;
}

// The inode of a file: a file replaced by a rename has another one.
ino_t FileId(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::unique_ptr<TVeltrumECG_DB> OpenDB(const std::string& dir) {
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetUSPath(dir);
  db->SetDBPath(dir);
  return db;
}

// An ECG whose samples say which store made it.
std::unique_ptr<tarr> MarkedEcg(int mark) {
  auto ecg = std::make_unique<tarr>();
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= 2500; ++i) (*ecg)[lead][i] = static_cast<std::int16_t>(mark + (i % 5));
  return ecg;
}

int Store(TVeltrumECG_DB& db, const std::string& name, int mark, int& number) {
  const auto ecg = MarkedEcg(mark);
  return StoreNewExamination(db, *ecg, PassportInput{name, 1960, sMale, Today(), 600}, number);
}

// Reads examination n back as (name, mark of its ECG).
std::pair<std::string, int> StoredAt(const std::string& dir, int n) {
  auto p = std::make_unique<TPacientInfo>();
  p->SetDBPath(dir);
  p->SetPacientNum(n);
  return {p->FIO(), p->T_WithOut_Filter()[1][5] - 0};
}

// An archive of 5 whose examinations 1 and 2 are stored, the second with a doctor's conclusion.
struct Archive {
  TempArchive a{5};
  MessageCapture messages;
  Archive() {
    auto db = OpenDB(a.Dir());
    int n = 0;
    EXPECT_EQ(Store(*db, "FIRST", 100, n), 0);
    EXPECT_EQ(Store(*db, "SECOND", 200, n), 0);
    db->Pacient().DoctorDecision() = {'{', 'r', 't', 'f', '}'};
    EXPECT_EQ(db->Pacient().SaveInfo(true, true), 0);
  }
};

// ---- Every store path, with every file failing in turn.

struct StorePath {
  const char* name;
  std::function<int(TVeltrumECG_DB&)> run;
  std::set<std::string> writes;  ///< the record files it writes
};

const StorePath kPaths[] = {
    {"new examination", [](TVeltrumECG_DB& db) {
       int n = 0;
       return Store(db, "THIRD", 300, n);
     },
     {"dan.dta", "dan2.dta", "kat.dta", "dgncodes.dta", "ekg2.dta", "Otv.dta", "ekgd.dta", "ekgp.dta", "pos.dta",
      "pos_1.dta", "pos_2.dta"}},
    {"passport edit", [](TVeltrumECG_DB& db) {  // the patient dialog's "Запомнить"
       TPacientInfo& p = db.Pacient();
       p.SetPacientNum(2);
       p.SetFIO(Ansi("ИЗМЕНЕН"));
       p.SetInputDate(EncodeDate(2021, 1, 2));
       p.FZaklu().zakl[1] = 77;
       p.DoctorDecision() = {'{', 'n', 'e', 'w', '}'};
       return p.SaveInfo(true, true);
     },
     {"dan.dta", "kat.dta", "dgncodes.dta"}},  // the records it changed
    {"long lead", [](TVeltrumECG_DB& db) {
       TPacientInfo& p = db.Pacient();
       p.SetPacientNum(1);
       for (int i = 1; i <= 7500; ++i) p.FLongECG()[i] = static_cast<std::int16_t>(i % 50);
       p.SetLongLeadType(1);
       p.SetLongLeadReg(2);
       return p.SaveLongECG();
     },
     {"ekgd.dta", "dan.dta"}},
    {"test recording with its passport", [](TVeltrumECG_DB& db) {  // the work window's extra recording
       TPacientInfo& p = db.Pacient();
       p.SetPacientNum(1);
       for (int c = 1; c <= 3; ++c)
         for (int i = 1; i <= 1250; ++i) p.FTestECG()[c][i] = static_cast<std::int16_t>(c + i % 9);
       p.SetTestECGType(2);
       TExaminationStore store(db.DBPath());
       int s = p.SaveTestECG();
       if (s == 0) s = p.SaveInfo(false, false);
       const int c = store.Commit();
       return s != 0 ? s : c;
     },
     {"ekgp.dta", "dan.dta"}},
    {"the last number", [](TVeltrumECG_DB& db) {  // the settings dialog's and the archive window's
       const std::int32_t read = db.LastNum().Num();
       db.LastNum().SetNum(read + 2);
       return db.SaveLastNum(read);
     },
     {"pos.dta", "pos_1.dta", "pos_2.dta"}},
};
constexpr int kPathCount = static_cast<int>(std::size(kPaths));

class FailingFile : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

// A file the store writes, made read-only, refuses the store: nothing changes, the file is not replaced
// (the last-number files are renamed into place, which a read-only file would not stop), and the
// failure names that file.
TEST_P(FailingFile, LeavesTheFolderAsItWas) {
  const StorePath& path = kPaths[std::get<0>(GetParam())];
  const std::string file = std::get<1>(GetParam());
  Archive arch;
  auto db = OpenDB(arch.a.Dir());
  if (file == "pos_2.dta") {  // a third save gives the oldest backup
    int n = 0;
    ASSERT_EQ(Store(*db, "THIRD", 300, n), 0);
  }
  const auto before = FolderBytes(arch.a.Dir());
  const fs::path target = fs::path(arch.a.Dir()) / file;
  if (!fs::exists(target)) GTEST_SKIP() << file << " is not in this archive";
  const ino_t inode = FileId(target);
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  int s = 0;
  {
    const testing::WithoutFileOverride asUser;
    s = path.run(*db);
  }
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  if (path.writes.count(file) == 0) {
    EXPECT_EQ(s, 0) << path.name;
    EXPECT_EQ(FolderBytes(arch.a.Dir()).at(file), before.at(file)) << path.name;
    return;
  }
  EXPECT_NE(s, 0) << path.name << ", " << file << " read-only";
  EXPECT_EQ(FolderBytes(arch.a.Dir()), before) << path.name << ", " << file << " read-only";
  EXPECT_EQ(FileId(target), inode) << path.name << ", " << file << " replaced";
  EXPECT_FALSE(fs::exists(fs::path(arch.a.Dir()) / kStoreJournalName));
  if (std::get<0>(GetParam()) == 0) {
    EXPECT_EQ(fs::path(db->StoreFailedFile()).filename(), file);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FailingFile,
                         ::testing::Combine(::testing::Range(0, kPathCount),
                                            ::testing::Values("dan.dta", "dan2.dta", "kat.dta", "dgncodes.dta",
                                                              "ekg2.dta", "Otv.dta", "ekgd.dta", "ekgp.dta",
                                                              "pos.dta", "pos_1.dta", "pos_2.dta")));

// A full disk at every point of a store: the store is whole, or the folder is as it was.
TEST(FullDisk, EveryStorePathIsAllOrNothing) {
  for (int p = 0; p < kPathCount; ++p) {
    int failed = 0;
    for (const rlim_t limit : {rlim_t{8}, rlim_t{200}, rlim_t{1000}, rlim_t{3000}, rlim_t{20000}, rlim_t{40000},
                               rlim_t{60000}, rlim_t{90000}, rlim_t{150000}}) {
      Archive arch;
      auto db = OpenDB(arch.a.Dir());
      const auto before = FolderBytes(arch.a.Dir());
      int s = 0;
      {
        const testing::FileSizeLimit full(limit);
        s = kPaths[p].run(*db);
      }
      // Whatever could not be put back at once (the limit binds the putting back too) is put back when
      // the folder is next opened.
      OpenDB(arch.a.Dir());
      if (s != 0) {
        ++failed;
        EXPECT_EQ(FolderBytes(arch.a.Dir()), before) << kPaths[p].name << ", limit " << limit;
      }
      EXPECT_FALSE(fs::exists(fs::path(arch.a.Dir()) / kStoreJournalName)) << kPaths[p].name << ", limit " << limit;
    }
    EXPECT_GT(failed, 1) << kPaths[p].name;
  }
}

// ---- Every kind of change a store makes.

using Bytes = std::vector<std::uint8_t>;

struct ChangeKind {
  const char* name;
  std::function<int(TExaminationStore&, const fs::path& dir)> change;
  std::vector<std::string> files;  ///< the files it changes
};

// One change of each kind, in the folder of Archive (examination 2 has a doctor's conclusion).
const ChangeKind kChangeKinds[] = {
    {"a record", [](TExaminationStore& s, const fs::path& dir) { return s.WriteRecord(dir / "dan.dta", 2, Bytes(142, 'R')); },
     {"dan.dta"}},
    {"a whole file", [](TExaminationStore& s, const fs::path& dir) { return s.WriteWholeFile(dir / "d3.dta", Bytes{'{', '}'}); },
     {"d3.dta"}},
    {"a removal", [](TExaminationStore& s, const fs::path& dir) { return s.RemoveFile(dir / "d2.dta"); }, {"d2.dta"}},
    {"files changed by the caller",
     [](TExaminationStore& s, const fs::path& dir) {
       const fs::path made = dir / "d4.dta";
       return s.ChangeFilesBy({&made, 1}, [&made] { return WriteNewFile(made, Bytes{'{', '}'}); });
     },
     {"d4.dta"}},
    {"the last number",
     [](TExaminationStore& s, const fs::path& dir) {
       TPosObj pos;
       pos.SetPath(dir.string());
       s.TakeNewNumber(pos);
       return s.SaveLastNum(pos);
     },
     {"pos.dta", "pos_1.dta", "pos_2.dta"}},
};

// The test hook hears of every kind of change, so a test pauses or crashes a store at any of them.
TEST(EveryChangeKind, IsToldToTheTestHook) {
  for (const ChangeKind& kind : kChangeKinds) {
    Archive arch;
    std::vector<std::pair<StoreStep::Kind, int>> steps;
    const TStoreTestHookScope hook([&steps](const StoreStep& step) {
      steps.emplace_back(step.kind, step.changes);
      return StoreHookAnswer::kGoOn;
    });
    TExaminationStore store(arch.a.Dir());
    ASSERT_EQ(kind.change(store, arch.a.Dir()), 0) << kind.name;
    EXPECT_EQ(store.Commit(), 0) << kind.name;
    std::erase_if(steps, [](const auto& step) { return step.first != StoreStep::kLocked && step.first != StoreStep::kChanged; });
    const std::vector<std::pair<StoreStep::Kind, int>> expected = {{StoreStep::kLocked, 0}, {StoreStep::kChanged, 1}};
    EXPECT_EQ(steps, expected) << kind.name;
  }
}

// Whatever its kind, a change is on the disk before the journal that could undo it goes: at the commit
// each changed file, and the folder's entries (a file replaced by a rename, removed or made), are forced
// to the disk before the commit record, and the journal is removed only after it.
TEST(EveryChangeKind, IsOnTheDiskBeforeTheJournalGoes) {
  for (const ChangeKind& kind : kChangeKinds) {
    Archive arch;
    const fs::path dir = fs::canonical(arch.a.Dir());
    std::set<fs::path> synced;
    bool committed = false, journalThenThere = false;
    const TStoreTestHookScope hook([&](const StoreStep& step) {
      if (step.kind == StoreStep::kSynced && !committed) synced.insert(fs::weakly_canonical(step.file));
      if (step.kind == StoreStep::kCommitted) {
        committed = true;
        journalThenThere = fs::exists(dir / kStoreJournalName);
      }
      return StoreHookAnswer::kGoOn;
    });
    {
      TExaminationStore store(dir);
      ASSERT_EQ(kind.change(store, dir), 0) << kind.name;
      EXPECT_EQ(store.Commit(), 0) << kind.name;
    }
    EXPECT_TRUE(committed) << kind.name;
    EXPECT_TRUE(journalThenThere) << kind.name;
    EXPECT_FALSE(fs::exists(dir / kStoreJournalName)) << kind.name;
    std::set<fs::path> expected = {dir};
    for (const std::string& f : kind.files)
      if (fs::exists(dir / f)) expected.insert(dir / f);
    EXPECT_EQ(synced, expected) << kind.name;
  }
}

// A caller whose own step fails after its store wrote hands its status to the commit: whatever the store
// changed, of every kind, is put back, in a store of its own and in one it joined (whose outermost
// commit rolls back then), and the commit gives the first failure.
TEST(CallerFailure, AfterItsStoreWroteLeavesTheFolderAsItWas) {
  for (const ChangeKind& kind : kChangeKinds) {
    for (const bool joined : {false, true}) {
      Archive arch;
      const fs::path dir = arch.a.Dir();
      const auto before = FolderBytes(dir);
      const std::string what = std::string(kind.name) + (joined ? ", joined" : "");
      {
        std::optional<TExaminationStore> open;
        if (joined) open.emplace(dir);
        {
          TExaminationStore store(dir);
          ASSERT_EQ(store.Joined(), joined);
          ASSERT_EQ(kind.change(store, dir), 0) << what;
          ASSERT_NE(FolderBytes(dir), before) << what;
          EXPECT_EQ(store.Commit(status::kNoValidNumber), status::kNoValidNumber) << what;
          if (!joined) EXPECT_TRUE(store.PutBack()) << what;
        }
        if (open) EXPECT_EQ(open->Commit(), status::kNoValidNumber) << what;
      }
      EXPECT_EQ(FolderBytes(dir), before) << what;
    }
  }
}

TEST(CallerFailure, AfterAFailedStepOfTheStoreGivesTheStoresFailure) {
  Archive arch;
  const fs::path dir = arch.a.Dir();
  const auto before = FolderBytes(dir);
  TExaminationStore store(dir);
  ASSERT_EQ(store.WriteRecord(dir / "dan.dta", 2, Bytes(142, 'R')), 0);
  const fs::path outside = fs::path(arch.a.Dir()).parent_path() / "dan.dta";
  EXPECT_EQ(store.WriteWholeFile(outside, Bytes{'x'}), status::kAccessDenied);
  EXPECT_EQ(store.Commit(status::kNoValidNumber), status::kAccessDenied);
  EXPECT_EQ(FolderBytes(dir), before);
}

// Killed between its commit record and the journal's removal, a store is complete: the next opening
// sets its journal aside and keeps what it stored.
TEST(CompletedStore, KilledBeforeItsJournalWentKeepsWhatItStored) {
  Archive arch;
  const fs::path dir = arch.a.Dir();
  auto db = OpenDB(arch.a.Dir());
  {
    const TStoreTestHookScope killed([](const StoreStep& step) {
      return step.kind == StoreStep::kCommitted ? StoreHookAnswer::kEndAsKilled : StoreHookAnswer::kGoOn;
    });
    int n = 0;
    EXPECT_NE(Store(*db, "THIRD", 300, n), 0);
  }
  ASSERT_TRUE(fs::exists(dir / kStoreJournalName));
  const std::set<std::string> journals = {kStoreJournalName, kSetAsideJournalName};
  const auto stored = test_support::FolderBytes(dir, journals);
  const std::size_t told = arch.messages.Shown().size();
  OpenDB(arch.a.Dir());
  EXPECT_TRUE(test_support::ChangedFiles(stored, test_support::FolderBytes(dir, journals)).empty());
  EXPECT_TRUE(fs::exists(dir / kSetAsideJournalName));
  ASSERT_EQ(arch.messages.Shown().size(), told + 1);
  EXPECT_NE(codepage::Ansi1251ToUtf8(arch.messages.Shown().back().text).find("уже завершено"), std::string::npos);
  EXPECT_EQ(StoredAt(arch.a.Dir(), 3).first, "THIRD");
}

// ---- A store that crashed after each of its writes.

// The rollback of a crashed store is told once the folder's lock is let go, whichever opening found its
// journal: another program stores meanwhile, while the message is shown.
TEST(CrashedStore, ItsRollbackIsToldWithoutTheLockHeld) {
  struct Opener {
    const char* name;
    std::function<void(const std::string& dir)> open;
  };
  const Opener openers[] = {
      {"a store", [](const std::string& dir) { TExaminationStore(dir).Commit(); }},
      {"a reading", [](const std::string& dir) { TArchiveReading reading(dir); }},
      {"the database object", [](const std::string& dir) { OpenDB(dir); }},
  };
  for (const Opener& o : openers) {
    Archive arch;
    {
      auto db = OpenDB(arch.a.Dir());
      const TStoreTestHookScope crash(CrashStoreAfter(2));
      int n = 0;
      ASSERT_NE(Store(*db, "THIRD", 300, n), 0) << o.name;
    }
    ASSERT_TRUE(fs::exists(fs::path(arch.a.Dir()) / kStoreJournalName)) << o.name;
    RecordingMessageSink shown;
    test_support::StoreWhileShownSink storing(VELTRUM_TOOL_PATH, arch.a.Dir(), shown);
    MessageSink* const before = SetMessages(&storing);
    o.open(arch.a.Dir());
    SetMessages(before);
    ASSERT_EQ(shown.shown.size(), 1u) << o.name;
    EXPECT_NE(codepage::Ansi1251ToUtf8(shown.shown[0].text).find("не было завершено"), std::string::npos) << o.name;
    EXPECT_EQ(storing.stores, std::vector<int>{0}) << o.name;
  }
}

TEST(CrashedStore, IsRolledBackWhenTheFolderIsOpenedAndTheUserToldOnce) {
  for (int p = 0; p < kPathCount; ++p) {
    for (int writes = 0;; ++writes) {
      Archive arch;
      const auto before = FolderBytes(arch.a.Dir());
      bool finished = false;
      {
        auto db = OpenDB(arch.a.Dir());
        const TStoreTestHookScope crash(CrashStoreAfter(writes));
        TExaminationStore store(arch.a.Dir());
        finished = kPaths[p].run(*db) == 0;
      }
      if (finished) break;  // the store has fewer writes than this
      ASSERT_TRUE(writes == 0 || fs::exists(fs::path(arch.a.Dir()) / kStoreJournalName)) << kPaths[p].name << writes;
      const std::size_t told = arch.messages.Shown().size();
      auto db = OpenDB(arch.a.Dir());
      EXPECT_EQ(FolderBytes(arch.a.Dir()), before) << kPaths[p].name << ", crash after " << writes << " writes";
      const std::size_t toldOnOpen = arch.messages.Shown().size() - told;
      EXPECT_EQ(toldOnOpen, writes == 0 ? 0u : 1u) << kPaths[p].name << writes;
      auto again = OpenDB(arch.a.Dir());
      EXPECT_EQ(arch.messages.Shown().size() - told, toldOnOpen);
      ASSERT_LT(writes, 30) << "a store of one examination has a few writes";
    }
  }
}

TEST(CrashedStore, IsRolledBackBeforeTheNextStore) {
  Archive arch;
  auto db = OpenDB(arch.a.Dir());
  const auto before = FolderBytes(arch.a.Dir());
  {
    const TStoreTestHookScope crash(CrashStoreAfter(3));
    TExaminationStore store(arch.a.Dir());
    int n = 0;
    EXPECT_NE(Store(*db, "LOST", 900, n), 0);
  }
  ASSERT_NE(FolderBytes(arch.a.Dir()), before);
  int n = 0;
  ASSERT_EQ(Store(*db, "THIRD", 300, n), 0);
  EXPECT_EQ(n, 3);
  auto q = OpenDB(arch.a.Dir());
  q->Pacient().SetPacientNum(3);
  EXPECT_EQ(q->Pacient().FIO(), "THIRD");
  EXPECT_EQ(q->LastNum().Num(), 3);
}

// ---- A journal put back after its store completed.

// The journal copied after each change of every store path (the journal is the same from its change's
// sync on until the next change, and after the last one until it is removed), each copy put back once the
// store completed: the store is not undone. The folder stays as it is byte for byte, the copy is set
// aside, and the user is told so, not of a restore.
TEST(CompletedStore, ItsJournalPutBackChangesNothing) {
  for (const StorePath& path : kPaths) {
    Archive arch;
    const fs::path dir = arch.a.Dir();
    auto db = OpenDB(arch.a.Dir());
    std::vector<Bytes> copies;
    {
      const TStoreTestHookScope copy([&](const StoreStep& step) {
        Bytes journal;
        if (step.kind == StoreStep::kChanged && ReadWholeFile(dir / kStoreJournalName, journal) == 0) copies.push_back(journal);
        return StoreHookAnswer::kGoOn;
      });
      ASSERT_EQ(path.run(*db), 0) << path.name;
    }
    ASSERT_FALSE(copies.empty()) << path.name;
    const std::set<std::string> journals = {kStoreJournalName, kSetAsideJournalName};
    const auto stored = test_support::FolderBytes(dir, journals);
    const std::int64_t completed = LastCompletedStore(dir);
    ASSERT_GT(completed, 0) << path.name;
    for (std::size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE(std::string(path.name) + ", the journal after change " + std::to_string(i + 1));
      ASSERT_EQ(RewriteFile(dir / kStoreJournalName, copies[i]), 0);
      const std::size_t told = arch.messages.Shown().size();
      OpenDB(arch.a.Dir());
      const std::set<std::string> changed = test_support::ChangedFiles(stored, test_support::FolderBytes(dir, journals));
      EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
      EXPECT_EQ(LastCompletedStore(dir), completed);
      EXPECT_FALSE(fs::exists(dir / kStoreJournalName));
      Bytes setAside;
      EXPECT_EQ(ReadWholeFile(dir / kSetAsideJournalName, setAside), 0);
      EXPECT_EQ(setAside, copies[i]);
      fs::remove(dir / kSetAsideJournalName);
      ASSERT_EQ(arch.messages.Shown().size(), told + 1);
      // Set aside by the proof (the changes of a completed store stand out of its order), or, once every
      // change is there, as one of a store completed.
      const std::string text = codepage::Ansi1251ToUtf8(arch.messages.Shown().back().text);
      EXPECT_NE(text.find("Архив не изменён"), std::string::npos) << text;
      if (i + 1 == copies.size()) {
        EXPECT_NE(text.find("уже завершено"), std::string::npos) << text;
      }
    }
  }
}

// A store that failed and put everything back left its journal (a copy taken half way): put back, it
// finds every byte as it was and says nothing of a restore.
TEST(FailedStore, ItsJournalPutBackRestoresNothingAndSaysNothing) {
  Archive arch;
  const fs::path dir = arch.a.Dir();
  auto db = OpenDB(arch.a.Dir());
  const auto before = test_support::FolderBytes(dir);
  Bytes copy;
  {
    TExaminationStore store(arch.a.Dir());
    ASSERT_EQ(store.WriteRecord(dir / "dan.dta", 2, Bytes(142, 'R')), 0);
    ASSERT_EQ(ReadWholeFile(dir / kStoreJournalName, copy), 0);
    store.Refuse(status::kSlotChanged);
    EXPECT_EQ(store.Commit(), status::kSlotChanged);
  }
  ASSERT_TRUE(test_support::ChangedFiles(before, test_support::FolderBytes(dir)).empty());
  ASSERT_EQ(RewriteFile(dir / kStoreJournalName, copy), 0);
  const std::size_t told = arch.messages.Shown().size();
  OpenDB(arch.a.Dir());
  EXPECT_TRUE(test_support::ChangedFiles(before, test_support::FolderBytes(dir)).empty());
  EXPECT_EQ(arch.messages.Shown().size(), told);
}

// ---- Two writers.

TEST(TwoWriters, AWorkstationOpenBeforeAToolStoresTakesTheNextFreeNumber) {
  TempArchive a(10);
  MessageCapture messages;
  auto workstation = OpenDB(a.Dir());  // its number in memory is 0
  for (int i = 1; i <= 3; ++i) {
    auto tool = OpenDB(a.Dir());
    int n = 0;
    ASSERT_EQ(Store(*tool, "TOOL" + std::to_string(i), 10 * i, n), 0);
    EXPECT_EQ(n, i);
  }
  workstation->NewRecord();
  TPacientInfo& p = workstation->Pacient();
  p.SetFIO("RECORDED");
  p.SetInputDate(Today());
  p.SetT_WithOut_Filter(*MarkedEcg(500));
  ASSERT_EQ(workstation->SaveNewRecord(false), 0);
  EXPECT_EQ(p.PacientNum(), 4);
  EXPECT_EQ(p.OO().nkat_w, 4);
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 4);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(StoredAt(a.Dir(), i).first, "TOOL" + std::to_string(i));
  // The work window's Esc never takes the last number back to its own examination.
  auto tool = OpenDB(a.Dir());
  int n = 0;
  ASSERT_EQ(Store(*tool, "TOOL4", 40, n), 0);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(workstation->AdvanceLastNumTo(4), 0);
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 5);
  EXPECT_EQ(workstation->LastNum().Num(), 5);
}

using test_support::ExitCode;
using test_support::Spawn;

TEST(TwoWriters, TwoProgramsStoringAtOnceKeepEveryExamination) {
  TempArchive a(40);
  constexpr int kEach = 8;
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    children.push_back(Spawn([&a, c] {
      auto db = OpenDB(a.Dir());  // opened once, as a workstation is
      for (int i = 0; i < kEach; ++i) {
        int n = 0;
        if (Store(*db, "P" + std::to_string(c) + "-" + std::to_string(i), 100 * (c + 1) + 10 * i, n) != 0) return 1;
      }
      return 0;
    }));
  }
  for (const pid_t pid : children) EXPECT_EQ(ExitCode(pid), 0);
  std::set<std::string> names;
  for (int n = 1; n <= 2 * kEach; ++n) {
    const auto [name, mark] = StoredAt(a.Dir(), n);
    names.insert(name);
    ASSERT_EQ(name.size(), 4u) << n;
    const int c = name[1] - '0', i = name[3] - '0';
    EXPECT_EQ(mark, 100 * (c + 1) + 10 * i) << "examination " << n << " " << name;
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * kEach));
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 2 * kEach);
}

// Killed at any moment, a storing program leaves every examination whole once the folder is opened.
TEST(KilledStore, LeavesNoHalfWrittenExamination) {
  TempArchive a(200);
  MessageCapture messages;
  std::mt19937 rng(7);
  int mark = 0;
  for (int round = 0; round < 10; ++round) {
    const pid_t pid = Spawn([&a, mark] {
      auto db = OpenDB(a.Dir());
      for (int i = mark + 1;; ++i) {
        int n = 0;
        if (Store(*db, "K" + std::to_string(i), i, n) != 0) return 1;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto db = OpenDB(a.Dir());
    const int last = db->LastNum().Num();
    EXPECT_FALSE(fs::exists(fs::path(a.Dir()) / kStoreJournalName));
    for (int n = 1; n <= 200; ++n) {
      const auto [name, sample] = StoredAt(a.Dir(), n);
      if (name.empty()) {
        EXPECT_GT(n, last) << "round " << round;
        continue;
      }
      EXPECT_LE(n, last) << "a slot past the last number holds " << name;
      EXPECT_EQ("K" + std::to_string(sample), name) << "examination " << n << ", round " << round;
      mark = std::max(mark, sample);
    }
  }
}

}  // namespace
}  // namespace veltrum

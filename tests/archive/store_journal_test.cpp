// The rollback journal: what it keeps of each change, that a journal which does not prove it belongs to
// the folder changes nothing (it is set aside and told once), and that a rollback puts bytes back in
// place on a disk that is full.
#include "archive/store_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/exam_store.h"
#include "archive/new_examination.h"
#include "archive/store_test_hook.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/folder_lock.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/message_capture.h"
#include "tests/archive/temp_archive.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/fresh_temp_dir.h"
#include "tests/support/journal_cut.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::MessageCapture;
using testing::TempArchive;
using test_support::ChangedFiles;
using test_support::FolderBytes;

Bytes Journal(const std::vector<JournalEntry>& entries) {
  Bytes b(JournalHeader().begin(), JournalHeader().end());
  for (const JournalEntry& e : entries) {
    const Bytes one = EncodeJournalEntry(e);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

// A journal that says what `dir` holds now, as a store journals it before its first change of each
// slot, then announces `changes`: so that what fails in it is the change itself.
Bytes JournalOf(const fs::path& dir, const std::vector<JournalEntry>& changes) {
  std::vector<JournalEntry> all{LastNumbersAsTheyAre(dir)};
  std::set<std::int64_t> slots;
  for (const JournalEntry& e : changes) {
    if (const std::int64_t slot = SlotOfChange(e); slot > 0 && slots.insert(slot).second) all.push_back(SlotAsItIs(dir, slot));
    all.push_back(e);
  }
  return Journal(all);
}

JournalEntry Region(const std::string& name, std::int64_t offset, std::int64_t sizeBefore, Bytes old, Bytes now) {
  JournalEntry e{JournalEntry::kRegion, name, offset, sizeBefore, true, std::move(old)};
  e.now = std::move(now);
  return e;
}

JournalEntry WholeFile(const std::string& name, bool existed, Bytes old, const Bytes& after) {
  JournalEntry e{JournalEntry::kWholeFile, name, 0, 0, existed, std::move(old)};
  e.after = JournalEntry::kDigest;
  e.nowSize = after.size();
  e.nowDigest = ContentDigest(after);
  return e;
}

TEST(StoreJournal, EntriesComeBackAndOnlyACutOrTornLastEntryEndsThemQuietly) {
  JournalEntry numbers{JournalEntry::kLastNumbers};
  numbers.store = 4;
  numbers.parts = {{JournalPart::kFile, 10, 77}, {}, {JournalPart::kOther, 0, 0}};
  JournalEntry slot{JournalEntry::kSlot};
  slot.slot = 3;
  slot.parts.assign(10, {JournalPart::kFile, 142, 5});
  slot.parts[9] = {JournalPart::kUnreadable, 0, 0};
  const JournalEntry region = Region("dan.dta", 284, 710, {1, 2, 3}, {4, 5, 6});
  const JournalEntry file = WholeFile("d2.dta", false, {}, {7, 8});
  JournalEntry made{JournalEntry::kMade, "d2.dta"};
  made.after = JournalEntry::kGone;
  const Bytes bytes = Journal({numbers, slot, region, file, made});
  std::vector<JournalEntry> entries;
  ASSERT_EQ(DecodeJournal(bytes, entries), JournalEnd::kWhole);
  EXPECT_EQ(entries, (std::vector<JournalEntry>{numbers, slot, region, file, made}));
  // A store killed while it wrote its last entry never made the change the entry announces.
  const std::size_t lastStart = bytes.size() - EncodeJournalEntry(made).size();
  for (const std::size_t cut : {bytes.size() - 1, lastStart + 5, lastStart}) {
    ASSERT_EQ(DecodeJournal(std::span(bytes).first(cut), entries), JournalEnd::kWhole) << cut;
    EXPECT_EQ(entries.size(), 4u) << cut;
  }
  Bytes torn = bytes;
  torn.back() ^= 1;
  EXPECT_EQ(DecodeJournal(torn, entries), JournalEnd::kWhole);
  EXPECT_EQ(entries.size(), 4u);
  // The same damage with entries after it is no cut: the journal is damaged.
  Bytes damaged = bytes;
  damaged[lastStart - 1] ^= 1;
  EXPECT_EQ(DecodeJournal(damaged, entries), JournalEnd::kDamaged);
  for (const char* name : {"../dan.dta", "/etc/passwd", "..", ""})
    EXPECT_EQ(DecodeJournal(Journal({WholeFile(name, false, {}, {})}), entries), JournalEnd::kDamaged) << name;
  const Bytes earlier = {'V', 'L', 'T', 'J', 'N', 'L', '2', '\n', 0};
  EXPECT_EQ(DecodeJournal(earlier, entries), JournalEnd::kForeign);
  // The version before carries no store number; this one always does.
  JournalEntry unnumbered = numbers;
  unnumbered.store = 0;
  EXPECT_EQ(DecodeJournal(Journal({unnumbered}), entries), JournalEnd::kDamaged);
  for (const std::int64_t store : {std::int64_t{0}, std::int64_t{4}}) {
    JournalEntry first = numbers;
    first.store = store;
    Bytes before = Journal({first, slot, region});
    before[6] = '3';
    EXPECT_EQ(DecodeJournal(before, entries), store == 0 ? JournalEnd::kWhole : JournalEnd::kDamaged) << store;
    if (store == 0) {
      EXPECT_EQ(entries, (std::vector<JournalEntry>{first, slot, region}));
    }
  }
}

// ---- Journals that do not belong to the folder.

std::unique_ptr<TVeltrumECG_DB> OpenDB(const std::string& dir) {
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetUSPath(dir);
  db->SetDBPath(dir);
  return db;
}

// An archive of 3 with two examinations, the second with a doctor's conclusion.
void FillArchive(const std::string& dir, const std::string& first, const std::string& second) {
  auto db = OpenDB(dir);
  auto ecg = std::make_unique<tarr>();
  int n = 0;
  for (const std::string& name : {first, second}) {
    for (int i = 1; i <= 2500; ++i) (*ecg)[1][i] = static_cast<std::int16_t>(name.size() * 10 + i % 7);
    ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{name, 1960, sMale, Today(), 600}, n), 0);
  }
  db->Pacient().DoctorDecision() = {'{', 'r', 't', 'f', '}'};
  ASSERT_EQ(db->Pacient().SaveInfo(true, true), 0);
}

// The journal a crashed rename of examination 2 leaves in `dir`: the name written, the codes that go
// with it in the same store not.
Bytes CrashedRenameJournal(const std::string& dir) {
  auto db = OpenDB(dir);
  TPacientInfo& p = db->Pacient();
  p.SetPacientNum(2);
  p.SetFIO("RENAMED");
  p.FZaklu().zakl[1] = 9;
  {
    const TStoreTestHookScope crash(CrashStoreAfter(1));
    TExaminationStore store(dir);
    p.SaveInfo(false, false);
  }
  Bytes b;
  EXPECT_EQ(ReadWholeFile(fs::path(dir) / kStoreJournalName, b), 0);
  return b;
}

Bytes FileBytes(const fs::path& f) {
  Bytes b;
  ReadWholeFile(f, b);
  return b;
}

void Plant(const fs::path& dir, const Bytes& journal) { ASSERT_EQ(RewriteFile(dir / kStoreJournalName, journal), 0); }

// A row of the table of hostile journals the closing notes give.
void TableRow(const std::string& kind, bool unchanged, const std::string& told) {
  std::cout << "| " << kind << " | " << (unchanged ? "nothing" : "CHANGED") << " | " << (told.empty() ? "nothing" : told) << " |\n";
}

struct Hostile {
  const char* kind;
  std::function<void(const fs::path& dir)> plant;
  bool told;  ///< false: a journal that announced no change, removed without a word
};

const Hostile kHostile[] = {
    {"another folder's journal",
     [](const fs::path& dir) {
       TempArchive other(3);
       FillArchive(other.Dir(), "KALININ", "BELOUSOVA");
       Plant(dir, CrashedRenameJournal(other.Dir()));
     },
     true},
    {"a removal of dan.dta", [](const fs::path& dir) { Plant(dir, JournalOf(dir, {WholeFile("dan.dta", false, {}, FileBytes(dir / "dan.dta"))})); },
     true},
    {"ekg2.dta cut to 0 bytes",
     [](const fs::path& dir) { Plant(dir, JournalOf(dir, {WholeFile("ekg2.dta", true, {}, FileBytes(dir / "ekg2.dta"))})); }, true},
    {"dan.dta grown to 1 TB",
     [](const fs::path& dir) {
       const std::int64_t tb = std::int64_t{1} << 40;
       Plant(dir, JournalOf(dir, {Region("dan.dta", tb, tb, {}, Bytes(142, 0))}));
     },
     true},
    {"a record past the end of dan.dta",
     [](const fs::path& dir) {
       const auto size = static_cast<std::int64_t>(fs::file_size(dir / "dan.dta"));
       Plant(dir, JournalOf(dir, {Region("dan.dta", std::int64_t{1} << 40, size, {}, Bytes(142, 0))}));
     },
     true},
    {"old bytes of a record that holds something else",
     [](const fs::path& dir) { Plant(dir, JournalOf(dir, {Region("dan.dta", 142, 426, Bytes(142, 'A'), Bytes(142, 'B'))})); }, true},
    {"a file no store writes",
     [](const fs::path& dir) { Plant(dir, JournalOf(dir, {WholeFile("run.sh", false, {}, {})})); }, true},
    {"no word of what the last-number files held",
     [](const fs::path& dir) { Plant(dir, Journal({Region("dan.dta", 142, 426, Bytes(142, 0), Bytes(142, 'B'))})); }, true},
    {"no word of what the slot held",
     [](const fs::path& dir) {
       Plant(dir, Journal({LastNumbersAsTheyAre(dir), Region("dan.dta", 142, 426, Bytes(142, 0), Bytes(142, 'B'))}));
     },
     true},
    {"the last-number files held something else",
     [](const fs::path& dir) {
       JournalEntry numbers = LastNumbersAsTheyAre(dir);
       numbers.parts[0].digest ^= 1;
       Plant(dir, Journal({numbers}));
     },
     true},
    {"a journal of the earlier version",
     [](const fs::path& dir) { Plant(dir, Bytes{'V', 'L', 'T', 'J', 'N', 'L', '2', '\n', 0, 0, 0, 0}); }, true},
    {"huge and sparse (8 GiB)",
     [](const fs::path& dir) {
       Plant(dir, Journal({}));
       fs::resize_file(dir / kStoreJournalName, std::uintmax_t{8} << 30);
     },
     true},
    {"a folder in its place", [](const fs::path& dir) { fs::create_directories(dir / kStoreJournalName / "x"); }, true},
    {"unreadable",
     [](const fs::path& dir) {
       Plant(dir, Journal({Region("dan.dta", 142, 426, Bytes(142, 'A'), Bytes(142, 'B'))}));
       testing::MakeUnreadable(dir / kStoreJournalName);
     },
     true},
    {"empty", [](const fs::path& dir) { Plant(dir, {}); }, false},
    {"only its signature", [](const fs::path& dir) { Plant(dir, Journal({})); }, false},
};

class HostileJournal : public ::testing::TestWithParam<Hostile> {};

// Opened with a journal that proves nothing, the folder stays as it is but for the journal, which is
// moved aside; the user is told once.
TEST_P(HostileJournal, ChangesNothingAndIsToldOnce) {
  const Hostile& h = GetParam();
  TempArchive a(3);
  FillArchive(a.Dir(), "BELOUSOVA", "KALININ");
  const fs::path dir = a.Dir();
  const std::set<std::string> journals = {kStoreJournalName, kSetAsideJournalName};
  const auto before = FolderBytes(dir, journals);
  h.plant(dir);
  MessageCapture messages;
  const auto start = std::chrono::steady_clock::now();
  {
    const testing::WithoutFileOverride asUser;
    OpenDB(a.Dir());
  }
  const auto took = std::chrono::steady_clock::now() - start;
  const std::size_t told = messages.Shown().size();
  OpenDB(a.Dir());  // the next opening finds nothing left to tell
  EXPECT_EQ(messages.Shown().size(), told) << h.kind;
  const auto after = FolderBytes(dir, journals);
  const bool setAside = fs::exists(fs::symlink_status(dir / kSetAsideJournalName));
  EXPECT_EQ(after, before) << h.kind << ": " << ::testing::PrintToString(ChangedFiles(before, after));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kStoreJournalName))) << h.kind;
  EXPECT_EQ(setAside, h.told) << h.kind;
  EXPECT_EQ(told, h.told ? 1u : 0u) << h.kind;
  EXPECT_LT(took, std::chrono::seconds(2)) << h.kind << ": read in bounded pieces";
  const std::string text = told != 0 ? codepage::Ansi1251ToUtf8(messages.Shown()[0].text) : std::string();
  if (h.told) {
    EXPECT_NE(text.find("Архив не изменён"), std::string::npos) << h.kind << ": " << text;
  }
  TableRow(h.kind, after == before, text);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileJournal, ::testing::ValuesIn(kHostile));

// Every file of `from` into `to`, as an administrator copies a data folder (or puts a backup back).
void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.path().filename() != kFolderLockName) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

// Plants `journal` in `dir` and opens the folder: it stays as it was byte for byte but for the journal,
// which is set aside as it was, and the user is told once: what (UTF-8).
std::string SetAsideWhenPlanted(const fs::path& dir, const Bytes& journal, bool& unchanged) {
  const std::set<std::string> journals = {kStoreJournalName, kSetAsideJournalName};
  const auto before = FolderBytes(dir, journals);
  Plant(dir, journal);
  MessageCapture messages;
  OpenDB(dir.string());
  const auto after = FolderBytes(dir, journals);
  unchanged = after == before;
  EXPECT_EQ(after, before) << ::testing::PrintToString(ChangedFiles(before, after));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kStoreJournalName)));
  EXPECT_EQ(FileBytes(dir / kSetAsideJournalName), journal);
  EXPECT_EQ(messages.Shown().size(), 1u);
  return messages.Shown().empty() ? std::string() : codepage::Ansi1251ToUtf8(messages.Shown()[0].text);
}

// The journal of a new examination (as `record` and `import-wfdb` store it) cut after its ECG write,
// copied into a folder that holds that ECG in that slot under the passport the slot held before: every
// record the journal names holds its old or its new bytes there, yet the passport it wrote is not there.
TEST(ForeignJournal, ANewExaminationCutAfterItsEcgWriteLeavesTheSameEcgUnderAnotherPassportAlone) {
  TempArchive x(2);  // full: the next examination takes number 1
  FillArchive(x.Dir(), "BELOUSOVA", "KALININ");
  const fs::path z = test_support::FreshTempDir("veltrum_jz_");
  CopyFolder(x.Dir(), z);
  auto ecg = std::make_unique<tarr>();
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= 2500; ++i) (*ecg)[lead][i] = static_cast<std::int16_t>(lead * 30 + i % 11);
  {  // in z, examination 1's ECG is the one x's next recording brings
    auto db = OpenDB(z.string());
    db->Pacient().SetPacientNum(1);
    db->Pacient().SetT_WithOut_Filter(*ecg);
    ASSERT_EQ(db->Pacient().SaveECG(), 0);
  }
  {
    auto db = OpenDB(x.Dir());
    const TStoreTestHookScope crash(CrashStoreAfter(7));  // every record of the slot but one, never the last number
    TExaminationStore store(x.Dir());
    int n = 0;
    EXPECT_NE(StoreNewExamination(*db, *ecg, PassportInput{"NEW", 1970, sFemale, Today(), 700}, n), 0);
  }
  const Bytes journal = test_support::CutAfterFirstChangeOf(FileBytes(fs::path(x.Dir()) / kStoreJournalName), "ekg2.dta");
  ASSERT_FALSE(journal.empty());
  bool unchanged = false;
  const std::string text = SetAsideWhenPlanted(z, journal, unchanged);
  EXPECT_NE(text.find("не относится к этому архиву"), std::string::npos) << text;
  TableRow("another folder's new examination cut after its ECG write, that ECG here under the slot's earlier passport",
           unchanged, text);
  fs::remove_all(z);
}

// The journal of a new examination cut after its first change, the passport in dan.dta, copied into a
// folder whose slot holds that very passport record over another examination's ECG: the one change is
// there and nothing stands out of order; only what the slot held besides (the ECG the journal says was
// there) tells that the journal is not this folder's. Put back, it would set the earlier passport over
// the other ECG.
TEST(ForeignJournal, APassportWriteOverAnotherExaminationsEcgLeavesTheSlotAlone) {
  TempArchive x(2);  // full: the next examination takes number 1
  FillArchive(x.Dir(), "BELOUSOVA", "KALININ");
  const fs::path z = test_support::FreshTempDir("veltrum_jp_");
  CopyFolder(x.Dir(), z);
  {
    auto db = OpenDB(x.Dir());
    const TStoreTestHookScope crash(CrashStoreAfter(1));
    TExaminationStore store(x.Dir());
    int n = 0;
    EXPECT_NE(StoreNewExamination(*db, *std::make_unique<tarr>(), PassportInput{"NEW", 1970, sFemale, Today(), 700}, n), 0);
  }
  const Bytes journal = FileBytes(fs::path(x.Dir()) / kStoreJournalName);
  std::vector<JournalEntry> entries;
  ASSERT_EQ(DecodeJournal(journal, entries), JournalEnd::kWhole);
  ASSERT_EQ(entries.back().kind, JournalEntry::kRegion);
  ASSERT_EQ(entries.back().name, "dan.dta");
  ASSERT_EQ(entries.back().offset, 0);
  // In z, slot 1 holds the passport the journal wrote, over examination 2's ECG: written as records, by
  // no store of z (z counts no store the journal's own number could match).
  ASSERT_EQ(WriteRecord(z / "dan.dta", 0, entries.back().now), 0);
  Bytes ecg(sizeof(tarr3));
  ASSERT_EQ(ReadRecord(z / "ekg2.dta", 1, ecg), 0);
  ASSERT_EQ(WriteRecord(z / "ekg2.dta", 0, ecg), 0);
  bool unchanged = false;
  const std::string text = SetAsideWhenPlanted(z, journal, unchanged);
  EXPECT_NE(text.find("исследование 1 в файле ekg2.dta не совпадает с журналом"), std::string::npos) << text;
  TableRow("another folder's new examination cut after its passport write, that passport here over another ECG",
           unchanged, text);
  fs::remove_all(z);
}

// A journal read with little memory: an 8 GiB one is never read whole.
TEST(HostileJournalMemory, AHugeJournalIsNotReadWhole) {
  TempArchive a(3);
  Plant(a.Dir(), Journal({}));
  fs::resize_file(fs::path(a.Dir()) / kStoreJournalName, std::uintmax_t{8} << 30);
  MessageCapture messages;
  rlimit saved{};
  getrlimit(RLIMIT_AS, &saved);
  rlimit limited = saved;
  limited.rlim_cur = std::min<rlim_t>(saved.rlim_cur, rlim_t{4} << 30);
#if defined(__SANITIZE_ADDRESS__)
  const bool limitedNow = false;  // the address sanitizer's shadow memory needs far more address space
#else
  const bool limitedNow = setrlimit(RLIMIT_AS, &limited) == 0;
#endif
  const StoreRecovery r = RecoverUnfinishedStore(a.Dir());
  if (limitedNow) setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(r.result, StoreRecovery::kSetAside);
}

// ---- Journals that do belong to it.

TEST(OwnJournal, ACrashedStoreAndATornWriteAreRolledBack) {
  TempArchive a(3);
  FillArchive(a.Dir(), "BELOUSOVA", "KALININ");
  const auto before = FolderBytes(a.Dir());
  CrashedRenameJournal(a.Dir());
  ASSERT_NE(FolderBytes(a.Dir()), before);
  MessageCapture messages;
  EXPECT_EQ(RecoverUnfinishedStore(a.Dir()).result, StoreRecovery::kRolledBack);
  EXPECT_EQ(FolderBytes(a.Dir()), before);
  // A record write the power cut half way: each byte the old or the new one.
  const fs::path dan = fs::path(a.Dir()) / "dan.dta";
  Bytes old(142), now(142, 'N');
  ASSERT_EQ(ReadRecord(dan, 1, old), 0);
  Plant(a.Dir(), JournalOf(a.Dir(), {Region("dan.dta", 142, static_cast<std::int64_t>(fs::file_size(dan)), old, now)}));
  Bytes torn = old;
  std::copy(now.begin(), now.begin() + 60, torn.begin());
  ASSERT_EQ(WriteRecord(dan, 1, torn), 0);
  EXPECT_EQ(RecoverUnfinishedStore(a.Dir()).result, StoreRecovery::kRolledBack);
  EXPECT_EQ(FolderBytes(a.Dir()), before);
}

// A backup of the folder taken while a store was half way (the store stopped or killed) and put back
// later, over the folder as it went on, rolls back as the folder itself would have.
TEST(OwnJournal, ABackupTakenMidStoreIsRolledBackWhenPutBack) {
  TempArchive a(3);
  FillArchive(a.Dir(), "BELOUSOVA", "KALININ");
  const auto before = FolderBytes(a.Dir());
  CrashedRenameJournal(a.Dir());
  const fs::path backup = test_support::FreshTempDir("veltrum_jb_");
  CopyFolder(a.Dir(), backup);
  MessageCapture messages;
  {
    auto db = OpenDB(a.Dir());  // the folder goes on: rolled back, then a new examination
    int n = 0;
    ASSERT_EQ(StoreNewExamination(*db, *std::make_unique<tarr>(), PassportInput{"LATER", 1980, sMale, Today(), 800}, n), 0);
  }
  for (const auto& e : fs::directory_iterator(a.Dir())) fs::remove_all(e.path());
  CopyFolder(backup, a.Dir());
  const std::size_t told = messages.Shown().size();
  OpenDB(a.Dir());
  EXPECT_EQ(FolderBytes(a.Dir()), before);
  ASSERT_EQ(messages.Shown().size(), told + 1);
  EXPECT_NE(codepage::Ansi1251ToUtf8(messages.Shown().back().text).find("Архив возвращён"), std::string::npos);
  fs::remove_all(backup);
}

// A rollback that could not put one file back leaves the journal; once the file can be written it is
// finished, though the files it did put back now stand out of the order the store wrote them in.
TEST(OwnJournal, ARollbackThatFailedHalfWayIsFinishedNextTime) {
  TempArchive a(3);
  FillArchive(a.Dir(), "BELOUSOVA", "KALININ");
  const auto before = FolderBytes(a.Dir());
  {  // a store of examination 2 killed after its name and result codes were written, before its conclusion
    auto db = OpenDB(a.Dir());
    TPacientInfo& p = db->Pacient();
    p.SetPacientNum(2);
    p.SetFIO("RENAMED");
    p.FZaklu().zakl[1] = 77;
    p.DoctorDecision() = {'{', 'n', 'e', 'w', '}'};
    const TStoreTestHookScope crash(CrashStoreAfter(2));
    TExaminationStore store(a.Dir());
    p.SaveInfo(false, false);
  }
  // Put back last first: dgncodes.dta, which cannot be written, then the name in dan.dta.
  const fs::path codes = fs::path(a.Dir()) / "dgncodes.dta";
  fs::permissions(codes, fs::perms::owner_read | fs::perms::group_read);
  StoreRecovery r;
  {
    const testing::WithoutFileOverride asUser;
    r = RecoverUnfinishedStore(a.Dir());
  }
  fs::permissions(codes, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(r.result, StoreRecovery::kFailed);
  EXPECT_EQ(r.file, "dgncodes.dta");
  EXPECT_NE(FolderBytes(a.Dir()), before);
  EXPECT_EQ(RecoverUnfinishedStore(a.Dir()).result, StoreRecovery::kRolledBack);
  EXPECT_EQ(FolderBytes(a.Dir()), before);
}

// A store that fails on a disk that is full puts every byte back in place, needing no free space, and
// the folder is as it was; a failed last-number file that was never changed raises no alarm.
TEST(FullDisk, TheRollbackPutsBytesBackInPlace) {
  const auto r = testing::OnSmallDisk(8u << 20, [](const fs::path& mount) -> std::string {
    const fs::path dir = mount / "DTA";
    std::string error;
    if (MakeArchive(dir, 20, error) != kMakeArchiveOk) return "make-archive: " + error;
    RecordingMessageSink sink;
    MessageSink* previous = SetMessages(&sink);
    FillArchive(dir.string(), "BELOUSOVA", "KALININ");
    const auto before = FolderBytes(dir);
    {
      TExaminationStore store(dir);
      Bytes kat = FileBytes(dir / "kat.dta");
      kat[11] ^= 0xFF;
      if (store.WriteWholeFile(dir / "kat.dta", kat) != 0) return "the change before the disk filled failed";
      testing::FillDisk(mount);
      store.WriteRecord(dir / "dan.dta", 1, Bytes(142, 'X'));  // fails or not: the store is rolled back
    }
    fs::remove(mount / "filler");
    SetMessages(previous);
    if (FolderBytes(dir) != before) return "the folder changed: " + ::testing::PrintToString(ChangedFiles(before, FolderBytes(dir)));
    if (!sink.shown.empty()) return "told: " + codepage::Ansi1251ToUtf8(sink.shown[0].text);
    return {};
  });
  if (!r) GTEST_SKIP() << "no small disk can be made here";
  EXPECT_EQ(*r, "");
}

TEST(FailedLastNumber, ThatNeverChangedRaisesNoAlarmAndLeavesNoJournal) {
  for (const char* blocked : {"pos.tmp", "pos_1.dta", "pos_2.dta"}) {
    TempArchive a(3);
    FillArchive(a.Dir(), "BELOUSOVA", "KALININ");
    const fs::path place = fs::path(a.Dir()) / blocked;
    fs::remove(place);
    fs::create_directories(place / "x");  // a folder that cannot be removed or replaced
    const auto before = FolderBytes(a.Dir());
    MessageCapture messages;
    auto db = OpenDB(a.Dir());
    auto ecg = std::make_unique<tarr>();
    int n = 0;
    EXPECT_NE(StoreNewExamination(*db, *ecg, PassportInput{"NEW", 1960, sMale, Today(), 600}, n), 0) << blocked;
    EXPECT_EQ(FolderBytes(a.Dir()), before) << blocked;
    EXPECT_TRUE(messages.Shown().empty()) << blocked << ": " << codepage::Ansi1251ToUtf8(messages.Shown()[0].text);
    OpenDB(a.Dir());
    EXPECT_TRUE(messages.Shown().empty()) << blocked << ": the next opening";
  }
}

}  // namespace
}  // namespace veltrum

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
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/message_capture.h"
#include "tests/archive/temp_archive.h"
#include "tests/support/folder_bytes.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::MessageCapture;
using testing::TempArchive;
using test_support::ChangedFiles;
using test_support::FolderBytes;

Bytes Journal(const std::vector<JournalEntry>& entries) {
  Bytes b(JournalSignature().begin(), JournalSignature().end());
  for (const JournalEntry& e : entries) {
    const Bytes one = EncodeJournalEntry(e);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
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
  const JournalEntry region = Region("dan.dta", 284, 710, {1, 2, 3}, {4, 5, 6});
  const JournalEntry file = WholeFile("d2.dta", false, {}, {7, 8});
  JournalEntry made{JournalEntry::kMade, "d2.dta"};
  made.after = JournalEntry::kGone;
  const Bytes bytes = Journal({region, file, made});
  std::vector<JournalEntry> entries;
  ASSERT_EQ(DecodeJournal(bytes, entries), JournalEnd::kWhole);
  EXPECT_EQ(entries, (std::vector<JournalEntry>{region, file, made}));
  // A store killed while it wrote its last entry never made the change the entry announces.
  const std::size_t lastStart = bytes.size() - EncodeJournalEntry(made).size();
  for (const std::size_t cut : {bytes.size() - 1, lastStart + 5, lastStart}) {
    ASSERT_EQ(DecodeJournal(std::span(bytes).first(cut), entries), JournalEnd::kWhole) << cut;
    EXPECT_EQ(entries.size(), 2u) << cut;
  }
  Bytes torn = bytes;
  torn.back() ^= 1;
  EXPECT_EQ(DecodeJournal(torn, entries), JournalEnd::kWhole);
  EXPECT_EQ(entries.size(), 2u);
  // The same damage with entries after it is no cut: the journal is damaged.
  Bytes damaged = bytes;
  damaged[lastStart - 1] ^= 1;
  EXPECT_EQ(DecodeJournal(damaged, entries), JournalEnd::kDamaged);
  for (const char* name : {"../dan.dta", "/etc/passwd", "..", ""})
    EXPECT_EQ(DecodeJournal(Journal({WholeFile(name, false, {}, {})}), entries), JournalEnd::kDamaged) << name;
  const Bytes earlier = {'V', 'L', 'T', 'J', 'N', 'L', '1', '\n'};
  EXPECT_EQ(DecodeJournal(earlier, entries), JournalEnd::kForeign);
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
    TExaminationStore crash(dir);
    crash.SimulateCrashAfter(1);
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
    {"a removal of dan.dta", [](const fs::path& dir) { Plant(dir, Journal({WholeFile("dan.dta", false, {}, FileBytes(dir / "dan.dta"))})); },
     true},
    {"ekg2.dta cut to 0 bytes",
     [](const fs::path& dir) { Plant(dir, Journal({WholeFile("ekg2.dta", true, {}, FileBytes(dir / "ekg2.dta"))})); }, true},
    {"dan.dta grown to 1 TB",
     [](const fs::path& dir) {
       const std::int64_t tb = std::int64_t{1} << 40;
       Plant(dir, Journal({Region("dan.dta", tb, tb, {}, Bytes(142, 0))}));
     },
     true},
    {"a record past the end of dan.dta",
     [](const fs::path& dir) {
       const auto size = static_cast<std::int64_t>(fs::file_size(dir / "dan.dta"));
       Plant(dir, Journal({Region("dan.dta", std::int64_t{1} << 40, size, {}, Bytes(142, 0))}));
     },
     true},
    {"old bytes of a record that holds something else",
     [](const fs::path& dir) { Plant(dir, Journal({Region("dan.dta", 142, 426, Bytes(142, 'A'), Bytes(142, 'B'))})); }, true},
    {"a file no store writes",
     [](const fs::path& dir) { Plant(dir, Journal({WholeFile("run.sh", false, {}, {})})); }, true},
    {"a journal of the earlier version",
     [](const fs::path& dir) { Plant(dir, Bytes{'V', 'L', 'T', 'J', 'N', 'L', '1', '\n', 0, 0, 0, 0}); }, true},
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
  std::cout << "| " << h.kind << " | " << (after == before ? "nothing" : "CHANGED") << " | "
            << (text.empty() ? "nothing" : text) << " |\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileJournal, ::testing::ValuesIn(kHostile));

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
  Bytes torn = old;
  std::copy(now.begin(), now.begin() + 60, torn.begin());
  ASSERT_EQ(WriteRecord(dan, 1, torn), 0);
  Plant(a.Dir(), Journal({Region("dan.dta", 142, static_cast<std::int64_t>(fs::file_size(dan)), old, now)}));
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

#include "archive/exam_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "archive/last_num_check.h"
#include "archive/pos_obj.h"
#include "archive/store_journal.h"
#include "archive/store_test_hook.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {

namespace fs = std::filesystem;

namespace {

// A whole file as it is: absent (nullopt), or its content. Anything but a regular file is refused.
int ReadWholeState(const fs::path& file, std::optional<std::vector<std::uint8_t>>& content) {
  std::error_code ec;
  const auto st = fs::symlink_status(file, ec);
  content.reset();
  if (!fs::exists(st)) return 0;
  if (!fs::is_regular_file(st)) return status::kAccessDenied;
  std::vector<std::uint8_t> bytes;
  if (const int s = ReadWholeFile(file, bytes)) return s;
  content = std::move(bytes);
  return 0;
}

// What a whole-file entry says a change leaves: no file, or these bytes (where an old content is to be
// put back in place), or a content of this size and digest.
void SetAfter(JournalEntry& e, const std::optional<std::vector<std::uint8_t>>& after) {
  if (!after) {
    e.after = JournalEntry::kGone;
  } else if (e.existed) {
    e.after = JournalEntry::kBytes;
    e.now = *after;
  } else {
    e.after = JournalEntry::kDigest;
    e.nowSize = after->size();
    e.nowDigest = ContentDigest(*after);
  }
}

}  // namespace

struct TExaminationStore::State {
  fs::path folder;
  std::unique_ptr<FolderLock> lock;
  int journalFd = -1;
  bool journalMade = false;  ///< this store created veltrum.jnl
  std::int64_t number = 0;   ///< the store's number, which its journal carries
  std::set<fs::path> touched;
  std::set<std::int64_t> slotsJournalled;  ///< slots whose parts the journal holds as they were
  int status = 0;
  std::string failedFile;
  int writes = 0;
  bool crashed = false;  ///< the test hook ended it as a killed process (archive/store_test_hook.h)
  bool finished = false;  ///< committed or rolled back: no change may follow
  bool putBackFailed = false;
  /// What the user is told of the rollbacks, shown once the lock is let go: no box waits for the user
  /// while another program's store waits for the folder.
  std::vector<std::pair<MessageKind, std::string>> toTell;

  bool Fail(int s, const std::string& file) {
    if (status == 0) {
      status = s;
      failedFile = file;
    }
    return false;
  }
  // False when no more change may be made: an earlier step failed, or the store ended as killed.
  bool MayChange() const { return !finished && !crashed && status == 0; }
  int Refusal() const { return status != 0 ? status : status::kWriteError; }
  // Tells the test hook of a step; it may end the store as a killed process.
  void AskTestHook(StoreStep::Kind step) {
    if (CallStoreTestHook({step, writes}) == StoreHookAnswer::kEndAsKilled) crashed = true;
  }
  // Tells the test hook that `file` (or the folder) was forced to the disk.
  void TellSynced(const fs::path& file) const { CallStoreTestHook({StoreStep::kSynced, writes, file}); }
  bool InFolder(const fs::path& file, std::string& name);
  bool Journal(const JournalEntry& e);
  bool Append(const JournalEntry& e);
  bool JournalWholeFile(const fs::path& file, const std::string& name, JournalEntry& e);

  // What a change makes of its files, told before it is made (entries for the journal; none: nothing
  // to change) or, for a change of files by the caller's means, after it. False (the failure kept) when
  // the files cannot be read.
  using Entries = std::function<bool(const std::vector<std::string>& names, std::vector<JournalEntry>& entries)>;
  int Change(const std::vector<fs::path>& files, const Entries& before, const std::function<int()>& make,
             const Entries& after = {});
  // The entry of a whole file's change into `after` (nullopt: removed; a file not there is not removed).
  Entries WholeFileBecomes(const fs::path& file, std::optional<std::vector<std::uint8_t>> after);
  void SyncChanges();
  void RollBack();
  int Finish();
  void CloseJournal();
};

namespace {

std::mutex& OpenStoresMutex() {
  static std::mutex m;
  return m;
}
// The store each folder has open in this process, for nested stores to join.
std::map<std::string, std::weak_ptr<TExaminationStore::State>>& OpenStores() {
  static std::map<std::string, std::weak_ptr<TExaminationStore::State>> stores;
  return stores;
}

fs::path CanonicalFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return ec ? folder : p;
}

}  // namespace

bool TExaminationStore::State::InFolder(const fs::path& file, std::string& name) {
  name = file.filename().string();
  if (CanonicalFolder(file.parent_path()) == folder && !name.empty()) return true;
  return Fail(status::kAccessDenied, file.string());
}

// A change goes into the journal after what the folder held that it changes: the last-number files
// when the journal is made, a slot before its first change (so that a journal proves the folder it
// belongs to by more than the bytes written so far). The change's entry reaches the disk with them.
bool TExaminationStore::State::Journal(const JournalEntry& e) {
  if (journalFd < 0) {
    const fs::path journal = folder / kStoreJournalName;
    journalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (journalFd < 0) return Fail(status::FromErrno(errno), kStoreJournalName);
    journalMade = true;
    if (const int s = WriteAll(journalFd, JournalHeader())) return Fail(s, kStoreJournalName);
    SyncToDisk(folder, true);  // the journal's name reaches the disk before any change it guards
    const JournalEntry numbers = LastNumbersAsTheyAre(folder);
    number = numbers.store;
    if (!Append(numbers)) return false;
  }
  if (const std::int64_t slot = SlotOfChange(e); slot > 0 && slotsJournalled.insert(slot).second && !Append(SlotAsItIs(folder, slot)))
    return false;
  if (!Append(e)) return false;
  if (::fdatasync(journalFd) != 0) return Fail(status::kWriteError, kStoreJournalName);
  return true;
}

bool TExaminationStore::State::Append(const JournalEntry& e) {
  if (const int s = WriteAll(journalFd, EncodeJournalEntry(e))) return Fail(s, kStoreJournalName);
  return true;
}

// A whole-file entry with the file's present content as the old one; the caller says what follows.
bool TExaminationStore::State::JournalWholeFile(const fs::path& file, const std::string& name, JournalEntry& e) {
  e.kind = JournalEntry::kWholeFile;
  e.name = name;
  std::optional<std::vector<std::uint8_t>> old;
  if (const int s = ReadWholeState(file, old)) return Fail(s, file.string());
  e.existed = old.has_value();
  if (old) e.old = std::move(*old);
  return true;
}

// The one path of every change of a store: the files checked to be the folder's own, the entries that
// say what they hold and what the change makes of them on the disk, the change made, what it made
// journalled where only the change tells, the change counted and told to the test hook. Its files are
// forced to the disk at the commit (SyncChanges), before the journal goes.
int TExaminationStore::State::Change(const std::vector<fs::path>& files, const Entries& before,
                                     const std::function<int()>& make, const Entries& after) {
  if (!MayChange()) return Refusal();
  std::vector<std::string> names(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!InFolder(files[i], names[i])) return Refusal();
  std::vector<JournalEntry> entries;
  if (!before(names, entries)) return status;
  if (entries.empty()) return 0;  // nothing to change
  for (const JournalEntry& e : entries)
    if (!Journal(e)) return status;
  touched.insert(files.begin(), files.end());
  const int s = make();
  // What the change made, failed or not, so that it can be put back.
  if (after) {
    std::vector<JournalEntry> made;
    if (!after(names, made)) return status;
    for (const JournalEntry& e : made)
      if (!Journal(e)) return status;
  }
  if (s != 0) {
    Fail(s, files.empty() ? std::string() : files.front().string());
    return s;
  }
  ++writes;
  AskTestHook(StoreStep::kChanged);
  return 0;
}

TExaminationStore::State::Entries TExaminationStore::State::WholeFileBecomes(const fs::path& file,
                                                                             std::optional<std::vector<std::uint8_t>> after) {
  return [this, file, after = std::move(after)](const std::vector<std::string>& names, std::vector<JournalEntry>& entries) {
    JournalEntry e;
    if (!JournalWholeFile(file, names[0], e)) return false;
    if (!after && !e.existed) return true;  // not there: nothing to remove
    SetAfter(e, after);
    entries.push_back(std::move(e));
    return true;
  };
}

// Every file a change of the store touched, and the folder's entries (files replaced by a rename,
// removed or made), onto the disk.
void TExaminationStore::State::SyncChanges() {
  std::error_code ec;
  for (const fs::path& f : touched) {
    if (!fs::is_regular_file(fs::symlink_status(f, ec))) continue;  // removed: its folder entry follows
    SyncToDisk(f, false);
    TellSynced(f);
  }
  SyncToDisk(folder, true);
  TellSynced(folder);
}

void TExaminationStore::State::CloseJournal() {
  if (journalFd >= 0) ::close(journalFd);
  journalFd = -1;
}

// Puts back what the journal holds, through the one recovery a crashed store gets too.
void TExaminationStore::State::RollBack() {
  CloseJournal();
  if (crashed || !journalMade) return;  // crashed: as a killed process leaves it, for the next store
  const StoreRecovery r = RecoverUnfinishedStore(folder);
  putBackFailed = r.result == StoreRecovery::kFailed || r.result == StoreRecovery::kSetAside;
  if (putBackFailed) toTell.emplace_back(MessageKind::Error, StoreRecoveryText(r));
  if (r.result != StoreRecovery::kFailed) journalMade = false;  // else it stays for the next try
}

int TExaminationStore::State::Finish() {
  finished = true;
  if (crashed) {
    CloseJournal();
    return Refusal();
  }
  if (status != 0) {
    RollBack();
    return status;
  }
  SyncChanges();
  CloseJournal();
  if (journalMade) {
    // The commit record, once the changes are on the disk: from here on the journal undoes nothing (one
    // that could not be removed is set aside by the next opening).
    if (const int s = MarkStoreCompleted(folder, number); s != 0) {
      Fail(s, kStoreCommitName);
      RollBack();
      return status;
    }
    AskTestHook(StoreStep::kCommitted);
    if (crashed) return Refusal();  // ended as killed between its commit record and the journal's removal
    DeleteFileIfExists(folder / kStoreJournalName);
    SyncToDisk(folder, true);
  }
  journalMade = false;
  return 0;
}

TExaminationStore::TExaminationStore(const fs::path& folder) {
  const fs::path dir = CanonicalFolder(folder);
  const std::lock_guard<std::mutex> guard(OpenStoresMutex());
  if (const auto open = OpenStores()[dir.string()].lock()) {
    state_ = open;
    joined_ = true;
    return;
  }
  state_ = std::make_shared<State>();
  state_->folder = dir;
  state_->lock = std::make_unique<FolderLock>(dir);
  OpenStores()[dir.string()] = state_;
  if (const int s = state_->lock->Status()) {
    state_->Fail(s, s == status::kPathNotFound ? dir.string() : state_->lock->File().string());
    return;
  }
  const StoreRecovery r = RecoverUnfinishedStore(dir);
  if (r.result != StoreRecovery::kNone)
    state_->toTell.emplace_back(r.result == StoreRecovery::kRolledBack ? MessageKind::Warning : MessageKind::Error,
                                StoreRecoveryText(r));
  if (r.result == StoreRecovery::kFailed) state_->Fail(r.status, r.file);
  state_->AskTestHook(StoreStep::kLocked);
}

TExaminationStore::~TExaminationStore() {
  if (joined_) return;
  if (!committed_) state_->RollBack();
  {
    const std::lock_guard<std::mutex> guard(OpenStoresMutex());
    OpenStores().erase(state_->folder.string());
  }
  state_->lock.reset();
  for (const auto& [kind, text] : state_->toTell) Messages().Show(kind, text);
}

int TExaminationStore::WriteRecord(const fs::path& file, std::int64_t index, std::span<const std::uint8_t> rec) {
  State& st = *state_;
  const auto entry = [&](const std::vector<std::string>& names, std::vector<JournalEntry>& entries) {
    JournalEntry e;
    e.kind = JournalEntry::kRegion;
    e.name = names[0];
    e.offset = index * static_cast<std::int64_t>(rec.size());
    e.now.assign(rec.begin(), rec.end());
    // The old bytes, fewer where the file ends inside the record (it grows by the write).
    if (const int s = ReadRegion(file, e.offset, rec.size(), ShortRead::kFileEnds, e.old, &e.sizeBefore))
      return st.Fail(s, file.string());
    entries.push_back(std::move(e));
    return true;
  };
  return st.Change({file}, entry, [&] { return ::veltrum::WriteRecord(file, index, rec); });
}

int TExaminationStore::WriteWholeFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
  State& st = *state_;
  return st.Change({file}, st.WholeFileBecomes(file, std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
                   [&] { return WriteWholeFileAtomic(file, bytes); });
}

int TExaminationStore::RemoveFile(const fs::path& file) {
  State& st = *state_;
  return st.Change({file}, st.WholeFileBecomes(file, std::nullopt), [&] { return DeleteFileIfExists(file); });
}

int TExaminationStore::ChangeFilesBy(std::span<const fs::path> files, const std::function<int()>& change) {
  State& st = *state_;
  const std::vector<fs::path> paths(files.begin(), files.end());
  const auto asTheyAre = [&](const std::vector<std::string>& names, std::vector<JournalEntry>& entries) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      JournalEntry e;
      if (!st.JournalWholeFile(paths[i], names[i], e)) return false;
      e.after = JournalEntry::kLater;
      entries.push_back(std::move(e));
    }
    return true;
  };
  const auto asMade = [&](const std::vector<std::string>& names, std::vector<JournalEntry>& entries) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      JournalEntry made;
      made.kind = JournalEntry::kMade;
      made.name = names[i];
      std::optional<std::vector<std::uint8_t>> now;
      if (const int r = ReadWholeState(paths[i], now)) return st.Fail(r, paths[i].string());
      made.existed = false;  // kMade carries only what the file holds now
      SetAfter(made, now);
      entries.push_back(std::move(made));
    }
    return true;
  };
  return st.Change(paths, asTheyAre, change, asMade);
}

TSlotRecords TExaminationStore::ReadSlot(std::int32_t number) const { return ReadSlotRecords(state_->folder, number); }

int TExaminationStore::CheckSlot(const TSlotIdentity& expected) {
  State& st = *state_;
  if (!st.MayChange()) return st.Refusal();
  if (expected.number < 1 || IdentityOf(ReadSlot(expected.number)) != expected) return Refuse(status::kSlotChanged);
  return 0;
}

int TExaminationStore::Refuse(int status, const std::string& file) {
  state_->Fail(status, file);
  return status;
}

std::int32_t TExaminationStore::TakeNewNumber(TPosObj& pos, std::int32_t provisional) {
  const std::int32_t inMemory = pos.Num();
  pos.Load();  // leaves the number in memory when no file can be read
  if (pos.Loaded() == lsNotLoaded && provisional >= 1 && provisional == inMemory) pos.SetNum(provisional - 1);
  // A number in doubt (a backup read, an invalid date) is checked against the catalogue, as at the
  // folder's opening, so that a damaged pos.dta never hands out a newer examination's number.
  CheckLastNum(pos, state_->folder.string());
  pos.IncLastNum();
  return pos.Num();
}

// pos.dta, pos_1.dta and pos_2.dta go into the journal with what the save leaves in each: the new
// record in pos.dta, the old pos.dta in pos_1.dta, the old pos_1.dta in pos_2.dta (pos.tmp is the save's
// scratch file and is not kept).
int TExaminationStore::SaveLastNum(TPosObj& pos) {
  State& st = *state_;
  std::vector<fs::path> files;
  for (const std::string_view name : {files::kPos, files::kPos1, files::kPos2}) files.push_back(ResolveInFolder(st.folder, name));
  const auto rotation = [&](const std::vector<std::string>& names, std::vector<JournalEntry>& entries) {
    entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!st.JournalWholeFile(files[i], names[i], entries[i])) return false;
    std::vector<std::uint8_t> record(Tpos::kSize);
    pos.Record().Encode(record.data());
    const auto oldOf = [](const JournalEntry& e) { return e.existed ? std::optional(e.old) : std::nullopt; };
    SetAfter(entries[0], record);
    SetAfter(entries[1], oldOf(entries[0]));
    SetAfter(entries[2], oldOf(entries[1]));
    return true;
  };
  return st.Change(files, rotation, [&] {
    const int s = pos.Save();
    if (s != 0) st.Fail(s, ResolveInFolder(st.folder, pos.FailedFile()).string());
    return s;
  });
}

int TExaminationStore::Commit(int callerStatus) {
  if (callerStatus != 0) state_->Fail(callerStatus, {});
  if (joined_) return state_->crashed ? state_->Refusal() : state_->status;
  if (committed_) return state_->status;
  committed_ = true;
  return state_->Finish();
}

int TExaminationStore::Status() const { return state_->status; }
bool TExaminationStore::PutBack() const { return !state_->crashed && !state_->putBackFailed; }
const std::string& TExaminationStore::FailedFile() const { return state_->failedFile; }

std::string StoreFailureText(int s, const std::string& failedFile) {
  if (failedFile.empty()) return status::Text(s, status::Operation::File);
  return status::TextAboutFile(s, fs::path(failedFile).filename().string());
}

}  // namespace veltrum

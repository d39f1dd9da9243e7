#include "archive/exam_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "archive/last_num_check.h"
#include "archive/pos_obj.h"
#include "archive/store_journal.h"
#include "platform/folder_lock.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {

namespace fs = std::filesystem;

namespace {

// Reads `size` bytes at `offset`, fewer where the file ends; the file's size in `fileSize`.
int ReadRegion(const fs::path& file, std::int64_t offset, std::size_t size, std::vector<std::uint8_t>& out,
               std::int64_t& fileSize) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return status::FromErrno(errno);
  struct stat st {};
  int s = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 0 : status::kAccessDenied;
  fileSize = st.st_size;
  out.clear();
  if (s == 0 && offset < fileSize) {
    out.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), fileSize - offset)));
    std::size_t done = 0;
    while (s == 0 && done < out.size()) {
      const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) s = status::kReadError;
      else done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return s;
}

}  // namespace

struct TExaminationStore::State {
  fs::path folder;
  std::unique_ptr<FolderLock> lock;
  int journalFd = -1;
  bool journalMade = false;  ///< this store created veltrum.jnl
  std::vector<JournalEntry> entries;
  std::set<std::tuple<std::string, std::int64_t, std::size_t>> regions;  ///< journalled already
  std::set<std::string> wholeFiles;                                      ///< journalled already
  std::set<fs::path> touched;
  int status = 0;
  std::string failedFile;
  int writes = 0;
  int crashAt = -1;
  bool crashed = false;
  bool journalled = false;  ///< the last Journal* call added an entry
  bool finished = false;    ///< committed or rolled back: no change may follow

  // A change that failed without touching its file needs no putting back (and a file that refused it,
  // read-only say, would refuse the putting back too).
  void ForgetUnmade(const fs::path& file, bool wholeFile) {
    if (!journalled || entries.empty()) return;
    const JournalEntry& e = entries.back();
    bool unchanged = wholeFile;  // a whole file is replaced by a rename, which failed
    if (!wholeFile) {
      std::vector<std::uint8_t> now;
      std::int64_t size = 0;
      unchanged = ReadRegion(file, e.offset, e.old.size(), now, size) == 0 && now == e.old && size == e.sizeBefore;
    }
    if (!unchanged) return;
    if (wholeFile) wholeFiles.erase(e.name);
    else regions.erase({e.name, e.offset, e.old.size()});
    entries.pop_back();
  }

  bool Fail(int s, const std::string& file) {
    if (status == 0) {
      status = s;
      failedFile = file;
    }
    return false;
  }
  // False when no more change may be made: an earlier step failed, or a crash is being simulated.
  bool MayChange() {
    if (finished || crashed || status != 0) return false;
    if (crashAt >= 0 && writes >= crashAt) {
      crashed = true;
      return false;
    }
    return true;
  }
  int Refusal() const { return status != 0 ? status : status::kWriteError; }
  bool InFolder(const fs::path& file, std::string& name);
  bool Journal(const JournalEntry& e);
  bool JournalRegion(const fs::path& file, const std::string& name, std::int64_t offset, std::size_t size);
  bool JournalWholeFile(const fs::path& file, const std::string& name);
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

bool TExaminationStore::State::Journal(const JournalEntry& e) {
  if (journalFd < 0) {
    const fs::path journal = folder / kStoreJournalName;
    journalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (journalFd < 0) return Fail(status::FromErrno(errno), kStoreJournalName);
    journalMade = true;
    if (const int s = WriteAll(journalFd, JournalSignature())) return Fail(s, kStoreJournalName);
    SyncToDisk(folder, true);  // the journal's name reaches the disk before any change it guards
  }
  if (const int s = WriteAll(journalFd, EncodeJournalEntry(e))) return Fail(s, kStoreJournalName);
  if (::fdatasync(journalFd) != 0) return Fail(status::kWriteError, kStoreJournalName);
  entries.push_back(e);
  return true;
}

bool TExaminationStore::State::JournalRegion(const fs::path& file, const std::string& name, std::int64_t offset,
                                             std::size_t size) {
  journalled = false;
  if (wholeFiles.count(name) != 0 || regions.count({name, offset, size}) != 0) return true;
  JournalEntry e;
  e.kind = JournalEntry::kRegion;
  e.name = name;
  e.offset = offset;
  if (const int s = ReadRegion(file, offset, size, e.old, e.sizeBefore)) return Fail(s, file.string());
  if (!Journal(e)) return false;
  regions.insert({name, offset, size});
  journalled = true;
  return true;
}

bool TExaminationStore::State::JournalWholeFile(const fs::path& file, const std::string& name) {
  journalled = false;
  if (wholeFiles.count(name) != 0) return true;
  JournalEntry e;
  e.kind = JournalEntry::kWholeFile;
  e.name = name;
  std::error_code ec;
  const auto st = fs::symlink_status(file, ec);
  e.existed = fs::exists(st);
  if (e.existed) {
    if (!fs::is_regular_file(st)) return Fail(status::kAccessDenied, file.string());
    if (const int s = ReadWholeFile(file, e.old)) return Fail(s, file.string());
  }
  if (!Journal(e)) return false;
  wholeFiles.insert(name);
  journalled = true;
  return true;
}

void TExaminationStore::State::CloseJournal() {
  if (journalFd >= 0) ::close(journalFd);
  journalFd = -1;
}

void TExaminationStore::State::RollBack() {
  CloseJournal();
  if (crashed || !journalMade) return;  // crashed: as a killed process leaves it, for the next store
  std::string file;
  if (const int s = RollBackEntries(folder, entries, &file); s != 0) {
    StoreRecovery r{StoreRecovery::kFailed, s, file};
    Messages().Show(MessageKind::Error, StoreRecoveryText(r));
    return;  // the journal stays for the next try
  }
  entries.clear();
  journalMade = false;
  DeleteFileIfExists(folder / kStoreJournalName);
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
  for (const fs::path& f : touched) SyncToDisk(f, false);
  CloseJournal();
  if (journalMade) {
    if (const int s = DeleteFileIfExists(folder / kStoreJournalName); s != 0) {
      Fail(s, kStoreJournalName);
      RollBack();
      return status;
    }
    SyncToDisk(folder, true);
  }
  journalMade = false;
  entries.clear();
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
  if (!state_->lock->Held()) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) state_->Fail(status::kAccessDenied, (dir / kFolderLockName).string());
    else state_->Fail(status::kPathNotFound, dir.string());
    return;
  }
  const StoreRecovery r = RecoverUnfinishedStore(dir);
  if (r.result != StoreRecovery::kNone) Messages().Show(r.result == StoreRecovery::kRolledBack ? MessageKind::Warning : MessageKind::Error,
                                                        StoreRecoveryText(r));
  if (r.result == StoreRecovery::kFailed) state_->Fail(r.status, r.file);
}

TExaminationStore::~TExaminationStore() {
  if (joined_) return;
  if (!committed_) state_->RollBack();
  const std::lock_guard<std::mutex> guard(OpenStoresMutex());
  OpenStores().erase(state_->folder.string());
}

int TExaminationStore::WriteRecord(const fs::path& file, std::int64_t index, std::span<const std::uint8_t> rec) {
  State& st = *state_;
  std::string name;
  if (!st.MayChange() || !st.InFolder(file, name)) return st.Refusal();
  if (!st.JournalRegion(file, name, index * static_cast<std::int64_t>(rec.size()), rec.size())) return st.status;
  ++st.writes;
  st.touched.insert(file);
  if (const int s = ::veltrum::WriteRecord(file, index, rec)) {
    st.ForgetUnmade(file, false);
    st.Fail(s, file.string());
    return s;
  }
  return 0;
}

int TExaminationStore::WriteWholeFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
  return ChangeWholeFile(file, [&] { return WriteWholeFileAtomic(file, bytes); });
}

int TExaminationStore::RemoveFile(const fs::path& file) {
  std::error_code ec;
  if (state_->MayChange() && !fs::exists(fs::symlink_status(file, ec))) return 0;
  return ChangeWholeFile(file, [&] { return DeleteFileIfExists(file); });
}

int TExaminationStore::KeepWholeFile(const fs::path& file) {
  return ChangeWholeFile(file, [] { return 0; });
}

// The whole file goes into the journal, then `change` makes its change (which leaves the file as it
// was when it fails: a rename, a removal).
int TExaminationStore::ChangeWholeFile(const fs::path& file, const std::function<int()>& change) {
  State& st = *state_;
  std::string name;
  if (!st.MayChange() || !st.InFolder(file, name)) return st.Refusal();
  if (!st.JournalWholeFile(file, name)) return st.status;
  ++st.writes;
  if (const int s = change()) {
    st.ForgetUnmade(file, true);
    st.Fail(s, file.string());
    return s;
  }
  return 0;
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

int TExaminationStore::SaveLastNum(TPosObj& pos) {
  State& st = *state_;
  if (!st.MayChange()) return st.Refusal();
  // Save rotates pos.dta, pos_1.dta and pos_2.dta: all three go back on a rollback (pos.tmp is its scratch).
  for (const char* name : {"pos.dta", "pos_1.dta", "pos_2.dta"})
    if (!st.JournalWholeFile(st.folder / name, name)) return st.status;
  ++st.writes;
  if (const int s = pos.Save()) {
    st.Fail(s, (st.folder / "pos.dta").string());
    return s;
  }
  return 0;
}

int TExaminationStore::Commit() {
  if (joined_) return state_->crashed ? state_->Refusal() : state_->status;
  if (committed_) return state_->status;
  committed_ = true;
  return state_->Finish();
}

int TExaminationStore::Status() const { return state_->status; }
const std::string& TExaminationStore::FailedFile() const { return state_->failedFile; }

void TExaminationStore::SimulateCrashAfter(int writes) { state_->crashAt = state_->writes + writes; }

std::string StoreFailureText(int s, const std::string& failedFile) {
  if (failedFile.empty()) return status::Text(s, status::Operation::File);
  return status::TextAboutFile(s, fs::path(failedFile).filename().string());
}

bool RecoverFolder(const fs::path& folder) {
  TExaminationStore store(folder);
  return store.Commit() == 0;
}

}  // namespace veltrum

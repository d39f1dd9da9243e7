#pragma once
// A reader's hold on a data folder: the folder's lock taken shared (platform/folder_lock.h) for as long
// as the reader reads the records, so that what it reads is the archive as it was before a store or as
// it is after it, never a store half made. Every reader of the records takes it: the catalogue's loads,
// the examination's loads (the archive window's list, the work window), the tools' catalog and show.
// The wait for a writer is the writers' wait, bounded and told through the process's LockWaiter (the
// workstation's "Архив занят", the tools' --lock-timeout); a hold not taken reads nothing.
//
// Under the shared lock no store is running, so a rollback journal found in the folder is one a store
// that crashed left, its changes half made: it is rolled back first (under the exclusive lock, as at the
// folder's opening). A folder whose lock file is missing and cannot be made (one this user may not write)
// has no writer either, and is read without the lock; so is a folder that holds no archive (no dan.dta)
// or does not exist, whose reads fail and are told by the reader as before (no lock file is made there).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/slot_records.h"

namespace veltrum {

class FolderLock;

class TArchiveReading {
 public:
  explicit TArchiveReading(const std::filesystem::path& folder);
  ~TArchiveReading();
  TArchiveReading(const TArchiveReading&) = delete;
  TArchiveReading& operator=(const TArchiveReading&) = delete;

  /// The folder may be read.
  bool Held() const { return status_ == 0; }
  /// 0, else why not: the lock's status (status::kFolderBusy: a writer held it for the whole wait, or the
  /// wait was cancelled; kAccessDenied: veltrum.lck is a folder or a link), or the status of a crashed
  /// store's rollback that failed.
  int Status() const { return status_; }
  /// The file the refusal concerns: veltrum.lck, or the file the rollback failed at.
  const std::string& FailedFile() const { return failedFile_; }
  /// True when the refusal is the lock's (not a rollback's).
  bool LockRefused() const;

 private:
  /// What taking the folder's hold came to.
  enum class Taken {
    kNothingToHold,  ///< no archive, or no lock file that could be made: read without the lock
    kRefused,        ///< the lock not taken (Status says why)
    kHeld,           ///< the lock held, no crashed store's journal in the folder
    kJournalLeft,    ///< the lock held, but a crashed store's journal is to be rolled back first
  };
  Taken Take(const std::filesystem::path& folder);

  std::unique_ptr<FolderLock> lock_;
  int status_ = 0;
  std::string failedFile_;
};

/// Every part of slot `number`, read under a TArchiveReading; when it is not held every part carries its
/// status and no bytes.
TSlotRecords ReadSlotRecordsShared(const std::filesystem::path& folder, std::int32_t number);
/// One part, the same way.
TSlotPartBytes ReadSlotPartShared(const std::filesystem::path& folder, std::int32_t number, TSlotPart part);

}  // namespace veltrum

#include "archive/archive_reading.h"

#include "archive/exam_store.h"
#include "archive/store_journal.h"
#include "archive/records.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/status.h"

namespace veltrum {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

TArchiveReading::TArchiveReading(const fs::path& folder) {
  // At most two rollbacks: a journal found again after both is a writer that keeps crashing.
  for (int rollbacks = 0; Take(folder) == Taken::kJournalLeft; ++rollbacks) {
    lock_.reset();
    if (rollbacks == 2) {
      status_ = status::kFolderBusy;
      failedFile_ = kStoreJournalName;
      return;
    }
    TExaminationStore store(folder);  // rolls the journal back, and tells the user
    if (const int s = store.Commit(); s != 0) {
      status_ = s;
      failedFile_ = store.FailedFile();
      return;
    }
  }
}

TArchiveReading::~TArchiveReading() = default;

bool TArchiveReading::LockRefused() const {
  return status_ != 0 && fs::path(failedFile_).filename() == kFolderLockName;
}

TArchiveReading::Taken TArchiveReading::Take(const fs::path& folder) {
  if (!FileExistsInFolder(folder, files::kDan)) return Taken::kNothingToHold;  // nothing made there either
  lock_ = std::make_unique<FolderLock>(folder, LockMode::Shared);
  const int s = lock_->Status();
  if (s == status::kPathNotFound || (s == status::kAccessDenied && !Exists(lock_->File()))) {
    lock_.reset();  // see the header
    return Taken::kNothingToHold;
  }
  if (s != 0) {
    status_ = s;
    failedFile_ = lock_->File().string();
    lock_.reset();
    return Taken::kRefused;
  }
  // A store of this process that holds the folder is under way: its journal is its own.
  if (lock_->Joined() || !Exists(fs::path(folder) / kStoreJournalName)) return Taken::kHeld;
  return Taken::kJournalLeft;
}

TSlotRecords ReadSlotRecordsShared(const fs::path& folder, std::int32_t number) {
  const TArchiveReading reading(folder);
  if (reading.Held()) return ReadSlotRecords(folder, number);
  TSlotRecords r;
  r.number = number;
  for (TSlotPartBytes& part : r.parts) part.status = reading.Status();
  return r;
}

TSlotPartBytes ReadSlotPartShared(const fs::path& folder, std::int32_t number, TSlotPart part) {
  const TArchiveReading reading(folder);
  if (!reading.Held()) return {reading.Status(), {}};
  return ReadSlotPart(folder, number, part);
}

}  // namespace veltrum

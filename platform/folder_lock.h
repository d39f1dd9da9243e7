#pragma once
// The lock of a data folder: a flock on the file veltrum.lck in it. Every run that writes the folder's
// shared files (the conclusion file t_zakl.txt, t_dom.txt, the records) holds it exclusive: a tool run for
// its whole length, the workstation while it analyses and stores. Every reader of the records holds it
// shared while it reads (archive/archive_reading.h), so that no reader sees a store half made: readers
// read side by side, a writer waits for them and they for it. The kernel releases the lock when a
// process ends in any way.
//
// Nested locks of one folder in one process share the first one (flock locks belong to the open file,
// so a second open of the lock file would wait for the process's own lock): a shared lock asked for
// while the process holds the folder joins whatever it holds; an exclusive one asked for while it holds
// the folder shared converts the lock, and the folder stays exclusive until the last nested lock ends.
// flock converts by letting the shared lock go and taking the exclusive one, so another writer may store
// in between: the readers of the process that span a store of their own read again afterwards.
//
// The wait for a lock another program holds is bounded: a program that hangs while it holds the lock (a
// stopped process, a stuck network share) must not freeze every other one. The wait goes through the
// process's LockWaiter: by default it gives up after LockTimeout(); the workstation installs one that
// tells the user the archive is busy and lets them cancel.
#include <chrono>
#include <filesystem>
#include <string>

namespace veltrum {

inline constexpr const char* kFolderLockName = "veltrum.lck";

/// Decides, while another program holds a folder's lock, whether to wait on.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  /// Called about every 50 ms of a wait, `waited` since it began. False ends the wait without the lock.
  virtual bool KeepWaiting(const std::filesystem::path& folder, std::chrono::milliseconds waited) = 0;
  /// The wait is over (the lock taken or given up); called only after at least one KeepWaiting.
  virtual void WaitOver() {}
};

/// The waiter of this process; the default one waits LockTimeout(). Returns the previous one; the caller
/// keeps ownership; nullptr puts the default back.
LockWaiter* SetLockWaiter(LockWaiter* waiter);
/// How long the default waiter waits (60 s unless set; a tool's --lock-timeout sets it).
std::chrono::milliseconds LockTimeout();
void SetLockTimeout(std::chrono::milliseconds timeout);

enum class LockMode { Exclusive, Shared };

class FolderLock {
 public:
  /// Takes the lock of `folder`, waiting through the waiter (the lock file is created when missing).
  explicit FolderLock(const std::filesystem::path& folder, LockMode mode = LockMode::Exclusive);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return status_ == 0; }
  /// 0 when held; else why not (platform/status.h): kFolderBusy (another program held it for the whole
  /// wait, or the wait was cancelled), kAccessDenied (veltrum.lck is no regular file: a folder, a link,
  /// or cannot be made), kPathNotFound (no such folder).
  int Status() const { return status_; }
  /// The lock file, for the user's message.
  std::filesystem::path File() const;
  /// True when this process held the folder's lock already and this one joined it.
  bool Joined() const { return joined_; }

 private:
  std::filesystem::path folder_;
  std::string key_;
  int status_ = 0;
  bool joined_ = false;
};

}  // namespace veltrum

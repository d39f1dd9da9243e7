#pragma once
// The lock of a data folder: an exclusive flock on the file veltrum.lck in it, held by every run that
// writes the folder's shared files (the conclusion file t_zakl.txt, t_dom.txt, the records): a tool run
// for its whole length, the workstation while it analyses. A second holder waits until the first ends;
// the kernel releases the lock when a process ends in any way. Nested locks of one folder in one
// process share the first one (flock would otherwise block on the process's own lock).
#include <filesystem>
#include <string>

namespace veltrum {

inline constexpr const char* kFolderLockName = "veltrum.lck";

class FolderLock {
 public:
  /// Waits for the lock of `folder` (the lock file is created when missing). A folder that does not
  /// exist, or a lock file that cannot be made, gives an object that holds nothing (Held() false).
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return held_; }

 private:
  std::string key_;
  bool held_ = false;
};

}  // namespace veltrum

#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace veltrum {
namespace {

struct HeldLock {
  int fd = -1;
  int users = 0;
};

// The folders this process holds, by their canonical path.
std::mutex& LocksMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, HeldLock>& Locks() {
  static std::map<std::string, HeldLock> locks;
  return locks;
}

int OpenAndLock(const std::filesystem::path& file) {
  // Close-on-exec: a program started from here must not inherit the lock.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int r = 0;
  do r = ::flock(fd, LOCK_EX);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::canonical(folder, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return;
  key_ = dir.string();
  const std::lock_guard<std::mutex> guard(LocksMutex());
  HeldLock& l = Locks()[key_];
  if (l.users == 0) {
    l.fd = OpenAndLock(dir / kFolderLockName);
    if (l.fd < 0) {
      Locks().erase(key_);
      return;
    }
  }
  ++l.users;
  held_ = true;
}

FolderLock::~FolderLock() {
  if (!held_) return;
  const std::lock_guard<std::mutex> guard(LocksMutex());
  const auto it = Locks().find(key_);
  if (it == Locks().end() || --it->second.users > 0) return;
  ::close(it->second.fd);  // closing the only descriptor releases the lock
  Locks().erase(it);
}

}  // namespace veltrum

#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "platform/status.h"

namespace veltrum {
namespace {

using std::chrono::milliseconds;

struct HeldLock {
  int fd = -1;
  int users = 0;
  LockMode mode = LockMode::Exclusive;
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

milliseconds& Timeout() {
  static milliseconds t{60000};
  return t;
}

class TimeoutWaiter : public LockWaiter {
 public:
  bool KeepWaiting(const std::filesystem::path&, milliseconds waited) override { return waited < Timeout(); }
};

TimeoutWaiter& DefaultWaiter() {
  static TimeoutWaiter w;
  return w;
}
LockWaiter*& CurrentWaiter() {
  static LockWaiter* w = &DefaultWaiter();
  return w;
}

// Opens the lock file: a regular file of the folder, never through a link (a dangling link would make
// its target outside the folder), made when missing. Opened for reading only: flock needs no more, and
// a reader of a folder it may not write still takes the lock another program made there. -1 and the
// status when refused.
int OpenLockFile(const std::filesystem::path& file, int& status) {
  // Close-on-exec: a program started from here must not inherit the lock.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    status = status::kAccessDenied;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    status = status::kAccessDenied;
    return -1;
  }
  return fd;
}

bool Flock(int fd, int operation) {
  int r = 0;
  do r = ::flock(fd, operation | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

// One try. A conversion of the process's shared lock that fails has let the shared lock go (flock
// converts by unlocking first): it is taken again at once.
bool TryLock(int fd, LockMode mode, bool converting) {
  if (Flock(fd, mode == LockMode::Shared ? LOCK_SH : LOCK_EX)) return true;
  const int e = errno;
  if (converting) Flock(fd, LOCK_SH);
  errno = e;
  return false;
}

// Takes the lock of an open lock file, waiting through the waiter while another program holds it.
int Lock(int fd, const std::filesystem::path& folder, LockMode mode, bool converting) {
  if (TryLock(fd, mode, converting)) return 0;
  if (errno != EWOULDBLOCK) return status::kAccessDenied;
  LockWaiter& waiter = *CurrentWaiter();
  const auto start = std::chrono::steady_clock::now();
  int s = status::kFolderBusy;
  for (;;) {
    const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    if (!waiter.KeepWaiting(folder, waited)) break;
    std::this_thread::sleep_for(milliseconds(50));
    if (TryLock(fd, mode, converting)) {
      s = 0;
      break;
    }
  }
  waiter.WaitOver();
  return s;
}

// One nested lock of `key` ends; the last one lets the lock go.
void Release(const std::string& key) {
  const std::lock_guard<std::mutex> guard(LocksMutex());
  const auto it = Locks().find(key);
  if (it == Locks().end() || --it->second.users > 0) return;
  ::close(it->second.fd);  // closing the only descriptor releases the lock
  Locks().erase(it);
}

}  // namespace

LockWaiter* SetLockWaiter(LockWaiter* waiter) {
  LockWaiter* previous = CurrentWaiter();
  CurrentWaiter() = waiter != nullptr ? waiter : &DefaultWaiter();
  return previous == &DefaultWaiter() ? nullptr : previous;
}

milliseconds LockTimeout() { return Timeout(); }
void SetLockTimeout(milliseconds timeout) { Timeout() = timeout; }

FolderLock::FolderLock(const std::filesystem::path& folder, LockMode mode) : folder_(folder) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::canonical(folder, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    status_ = status::kPathNotFound;
    return;
  }
  folder_ = dir;
  key_ = dir.string();
  int heldShared = -1;
  {
    const std::lock_guard<std::mutex> guard(LocksMutex());
    if (const auto it = Locks().find(key_); it != Locks().end()) {
      ++it->second.users;  // also keeps the descriptor open while it is converted
      joined_ = true;
      if (mode == LockMode::Shared || it->second.mode == LockMode::Exclusive) return;
      heldShared = it->second.fd;
    }
  }
  if (heldShared >= 0) {
    // The wait runs without the table's mutex: the waiter may let the user interface run meanwhile.
    if ((status_ = Lock(heldShared, dir, LockMode::Exclusive, true)) != 0) {
      Release(key_);
      return;
    }
    const std::lock_guard<std::mutex> guard(LocksMutex());
    Locks()[key_].mode = LockMode::Exclusive;
    return;
  }
  const int fd = OpenLockFile(dir / kFolderLockName, status_);
  if (fd < 0) return;
  if ((status_ = Lock(fd, dir, mode, false)) != 0) {
    ::close(fd);
    return;
  }
  const std::lock_guard<std::mutex> guard(LocksMutex());
  HeldLock& l = Locks()[key_];
  if (l.users++ == 0) {
    l.fd = fd;
    l.mode = mode;
  } else {
    ::close(fd);  // taken meanwhile by a lock of this process that the waiter let run
  }
}

FolderLock::~FolderLock() {
  if (status_ == 0) Release(key_);
}

std::filesystem::path FolderLock::File() const { return folder_ / kFolderLockName; }

}  // namespace veltrum

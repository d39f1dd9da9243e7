#pragma once
// A data folder's lock held by another process, as another program holds it: a forked child takes flock on
// veltrum.lck and keeps it until it is ended (or, given a time, lets it go by itself after that time). And
// whether a process holds a folder's lock, read from /proc/locks without taking it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace veltrum::test_support {

class ForeignLock {
 public:
  /// Returns once the child holds the lock of `folder`; with `holdFor` above zero the child lets it go
  /// after that time.
  explicit ForeignLock(const std::filesystem::path& folder,
                       std::chrono::milliseconds holdFor = std::chrono::milliseconds::zero()) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const std::string file = (folder / "veltrum.lck").string();
    pid_ = ::fork();
    if (pid_ == 0) {  // only async-signal-safe calls from here on
      ::close(ready[0]);
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (::write(ready[1], "1", 1) != 1) ::_exit(1);
      if (holdFor.count() > 0) {
        const timespec t{static_cast<time_t>(holdFor.count() / 1000), static_cast<long>(holdFor.count() % 1000) * 1000000};
        ::nanosleep(&t, nullptr);
        ::_exit(0);
      }
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~ForeignLock() { Release(); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  /// True once the child took the lock.
  bool Held() const { return held_; }
  /// Ends the child; the kernel lets its lock go.
  void Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    held_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

/// The flocks held on `file`, each as its holder's pid and its mode ("WRITE" exclusive, "READ" shared).
/// Looking does not take the lock: a probe that took it, however briefly, could make the holder find it
/// taken.
inline std::vector<std::pair<std::string, std::string>> FlockHolders(const std::filesystem::path& file) {
  std::vector<std::pair<std::string, std::string>> holders;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return holders;
  const std::string inode = std::to_string(st.st_ino);
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, holder, device;  // device: "major:minor:inode"
    fields >> number >> kind >> advisory >> mode >> holder >> device;
    if (kind == "FLOCK" && device.substr(device.rfind(':') + 1) == inode) holders.emplace_back(holder, mode);
  }
  return holders;
}

/// Whether process `pid` holds its flock on `file` exclusively.
inline bool HoldsLock(long pid, const std::filesystem::path& file) {
  const std::pair<std::string, std::string> held{std::to_string(pid), "WRITE"};
  for (const auto& h : FlockHolders(file))
    if (h == held) return true;
  return false;
}

/// Whether no process holds the lock of data folder `folder` (veltrum.lck), shared or exclusive.
inline bool FolderLockFree(const std::filesystem::path& folder) { return FlockHolders(folder / "veltrum.lck").empty(); }

}  // namespace veltrum::test_support

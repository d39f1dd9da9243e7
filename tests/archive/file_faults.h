#pragma once
// File faults a clinic meets, made on purpose by the tests: a file the user may not read, and a disk that
// fills up part way through a save. Both work whether the tests run as a user or as root.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrum::testing {

/// While it lives, permission bits bind this process as they bind a clinic user: root's override of
/// file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) is taken out of the effective set and given
/// back at the end. Nothing changes for a user without them.
class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutFileOverride() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

/// Makes a file unreadable (mode 000) for as long as a WithoutFileOverride lives.
inline void MakeUnreadable(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::none);
}

/// A full disk: while it lives, no file of this process can grow beyond `bytes` (writes there fail with
/// EFBIG instead of raising SIGXFSZ, which is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

/// A disk that is really full: `body` runs in a child process with a fresh file system of `bytes` bytes
/// (tmpfs in a mount namespace of its own, so nothing is left mounted), and returns what went wrong
/// (empty: nothing). nullopt when this machine cannot make one.
inline std::optional<std::string> OnSmallDisk(std::size_t bytes, const std::function<std::string(const std::filesystem::path&)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const std::filesystem::path mount = std::filesystem::temp_directory_path() / ("veltrum_disk_" + std::to_string(::getpid()));
  std::filesystem::create_directories(mount);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string result = "\x01";  // this machine cannot make a small disk
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", mount.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0)
      result = body(mount);
    [[maybe_unused]] const ssize_t n = ::write(fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove(mount, ec);
  if (result == "\x01") return std::nullopt;
  return result;
}

/// Fills the disk of `folder` until it takes no more byte (a file "filler" in it).
inline void FillDisk(const std::filesystem::path& folder) {
  std::ofstream out(folder / "filler", std::ios::binary);
  const std::vector<char> block(4096, 'x');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  out.clear();
  for (int i = 0; i < 4096 && out.put('x'); ++i) out.flush();
}

}  // namespace veltrum::testing

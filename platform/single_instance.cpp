/*
 * Holds the lock of the running instance as an open, flocked descriptor that belongs to the object
 * and is closed by its destructor.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace veltrum {

std::filesystem::path RuntimeFolder() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0') return dir;
  std::error_code ec;
  const std::filesystem::path own = std::filesystem::temp_directory_path(ec) / ("veltrum-" + std::to_string(::getuid()));
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::filesystem::temp_directory_path(ec);
  return own;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

InstanceLock SingleInstance::Acquire(const std::filesystem::path& file) {
  // Close-on-exec: a program started from the workstation must not inherit the lock.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceLock::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    return e == EWOULDBLOCK ? InstanceLock::AlreadyRunning : InstanceLock::Unavailable;
  }
  // Reached on a second Acquire with another file. With the same file flock fails first, since the
  // lock belongs to the earlier open, and the object gets AlreadyRunning from itself.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return InstanceLock::Acquired;
}

}  // namespace veltrum

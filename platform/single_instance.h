#pragma once
// The one running instance of the workstation: an exclusive lock on a file named
// veltrum_12_standart_instance in the user's runtime folder. The kernel releases the lock when the
// process ends in any way, so a crashed instance never blocks the next start.
#include <filesystem>

namespace veltrum {

inline constexpr const char* kInstanceLockName = "veltrum_12_standart_instance";

enum class InstanceLock {
  Acquired,        ///< this process is the one instance; the lock lives as long as the object
  AlreadyRunning,  ///< another process holds the lock
  Unavailable,     ///< the lock file could not be made; the start goes on without the guard
};

/// $XDG_RUNTIME_DIR, else a folder veltrum-<uid> (mode 0700) in the temporary folder.
std::filesystem::path RuntimeFolder();

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  /// Takes the lock on the file (created when missing) without waiting.
  InstanceLock Acquire(const std::filesystem::path& file);

 private:
  int fd_ = -1;
};

}  // namespace veltrum

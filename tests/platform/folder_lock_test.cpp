// The data folder's lock: a holder keeps every other open of the lock file out, nested locks of one
// folder in one process share it, and it is free again when the last of them ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/folder_lock.h"
#include "platform/status.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// True when another open of the lock file could take the lock now.
bool FreeForOthers(const fs::path& folder) {
  const int fd = ::open((folder / kFolderLockName).c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_lock_");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FolderLockTest, HeldUntilTheLastNestedLockEnds) {
  std::optional<FolderLock> outer(std::in_place, dir_);
  ASSERT_TRUE(outer->Held());
  EXPECT_FALSE(FreeForOthers(dir_));
  {
    const FolderLock inner(dir_ / "." / "");  // the same folder spelt otherwise: shared, no wait
    EXPECT_TRUE(inner.Held());
  }
  EXPECT_FALSE(FreeForOthers(dir_));
  outer.reset();
  EXPECT_TRUE(FreeForOthers(dir_));
}

TEST_F(FolderLockTest, MissingFolderHoldsNothing) {
  const FolderLock lock(dir_ / "missing");
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(lock.Status(), status::kPathNotFound);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// Another process that takes the lock and then hangs (stopped, never letting go).
class StoppedHolder {
 public:
  explicit StoppedHolder(const fs::path& folder) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open((folder / kFolderLockName).c_str(), O_RDWR | O_CREAT, 0644);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~StoppedHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

class CountingWaiter : public LockWaiter {
 public:
  explicit CountingWaiter(int calls) : calls_(calls) {}
  bool KeepWaiting(const fs::path&, std::chrono::milliseconds waited) override {
    last = waited;
    return ++asked < calls_;
  }
  void WaitOver() override { ++over; }
  int asked = 0, over = 0;
  std::chrono::milliseconds last{0};

 private:
  int calls_;
};

TEST_F(FolderLockTest, AWaitForAHungHolderEndsAfterTheTimeoutOrWhenCancelled) {
  const StoppedHolder holder(dir_);
  const auto saved = LockTimeout();
  SetLockTimeout(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  {
    const FolderLock lock(dir_);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Status(), status::kFolderBusy);
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  SetLockTimeout(saved);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(3));
  // The workstation's waiter: asked while it waits, told when the wait is over, and a "cancel" ends it.
  CountingWaiter cancel(3);
  LockWaiter* previous = SetLockWaiter(&cancel);
  {
    const FolderLock lock(dir_);
    EXPECT_EQ(lock.Status(), status::kFolderBusy);
  }
  SetLockWaiter(previous);
  EXPECT_EQ(cancel.asked, 3);
  EXPECT_EQ(cancel.over, 1);
  EXPECT_LT(cancel.last, std::chrono::seconds(1));
}

TEST_F(FolderLockTest, AWaitEndsWithTheLockOnceTheHolderLetsGo) {
  const int fd = ::open((dir_ / kFolderLockName).c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  struct Release : LockWaiter {
    int fd;
    explicit Release(int f) : fd(f) {}
    bool KeepWaiting(const fs::path&, std::chrono::milliseconds) override {
      ::close(fd);  // the other holder ends meanwhile
      return true;
    }
  } release(fd);
  LockWaiter* previous = SetLockWaiter(&release);
  const FolderLock lock(dir_);
  SetLockWaiter(previous);
  EXPECT_TRUE(lock.Held());
}

// A lock file that is a folder or a link (to a file outside the data folder, or to none) is refused;
// the link's target is never made.
TEST_F(FolderLockTest, ALockFileThatIsNoRegularFileIsRefused) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  const fs::path data = dir_ / "data";
  for (int kind = 0; kind < 3; ++kind) {
    fs::remove_all(data);
    fs::create_directories(data);
    if (kind == 0) fs::create_directories(data / kFolderLockName);
    if (kind == 1) fs::create_symlink(outside / "made.lck", data / kFolderLockName);
    if (kind == 2) {
      ::close(::open((outside / "real.lck").c_str(), O_RDWR | O_CREAT, 0644));
      fs::create_symlink(outside / "real.lck", data / kFolderLockName);
    }
    const FolderLock lock(data);
    EXPECT_FALSE(lock.Held()) << kind;
    EXPECT_EQ(lock.Status(), status::kAccessDenied) << kind;
    EXPECT_FALSE(fs::exists(outside / "made.lck")) << kind;
  }
}

}  // namespace
}  // namespace veltrum

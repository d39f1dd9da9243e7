// The data folder's lock: a holder keeps every other open of the lock file out, nested locks of one
// folder in one process share it, and it is free again when the last of them ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/folder_lock.h"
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
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace veltrum

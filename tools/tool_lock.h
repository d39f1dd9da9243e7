#pragma once
// The data folder's lock as the subcommands take it (platform/folder_lock.h). The wait for a lock another
// program holds lasts --lock-timeout seconds (60 unless given), an option every subcommand takes, since
// any of them may store into a folder (a journal a crash left is rolled back when the folder opens). A
// command whose lock is not held does nothing in the folder, says why on stderr and exits with
// kExitLockNotHeld.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "platform/folder_lock.h"
#include "tools/commands.h"

namespace veltrum::tool {

/// Adds --lock-timeout SECONDS to the program and to every subcommand (0 waits not at all).
void AddLockTimeoutOption(CLI::App& app);

/// Why `lock` is not held, in Russian (the archive busy with another program for the whole wait, the lock
/// file refused, no such folder); empty when it is held.
std::string LockRefusal(const FolderLock& lock);
/// The same for a lock of status `status` on `lockFile`.
std::string LockRefusal(int status, const std::filesystem::path& lockFile);
/// False when `lock` is held; else prints LockRefusal on stderr and is true: the command stops with
/// kExitLockNotHeld.
bool LockRefused(const FolderLock& lock);

/// Runs `run` holding the lock of `dir` for its whole length when `dir` holds an archive (a folder
/// without one is left to `run`, which refuses it untouched). The lock not held: `run` does not run and
/// exitCode is kExitLockNotHeld.
void RunUnderFolderLock(const std::string& dir, int& exitCode, const std::function<void()>& run);

/// Runs `run` reading `dir` (archive/archive_reading.h: the lock held shared, so that no store of another
/// program is seen half made). Not held: `run` does not run, the reason is printed on stderr and exitCode
/// is kExitLockNotHeld (1 when a crashed store's journal could not be rolled back).
void RunReadingFolder(const std::string& dir, int& exitCode, const std::function<void()>& run);

}  // namespace veltrum::tool

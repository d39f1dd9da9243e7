/*
 * Runs tool commands under the data folder's lock and turns a refused lock into a message on
 * stderr and an exit code. The two Run functions keep the lock in a local object while `run`
 * executes, and leave `run` uncalled when it was refused. The wait is a shared setting, so
 * --lock-timeout has to be parsed before a lock is taken.
 */
#include "tools/tool_lock.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>

#include "archive/archive_reading.h"
#include "archive/exam_store.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/status.h"

namespace veltrum::tool {
namespace {

std::string Seconds(double seconds) {
  std::ostringstream s;
  s << seconds;
  return s.str();
}

}  // namespace

void AddLockTimeoutOption(CLI::App& app) {
  app.add_option_function<double>(
      "--lock-timeout",
      [](const double& seconds) {
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well; 0 and 86400 are accepted.
        if (!(seconds >= 0 && seconds <= 86400))
          throw CLI::ValidationError("--lock-timeout", "нужно число секунд от 0 до 86400, задано: " + Seconds(seconds));
        // The cast truncates to whole milliseconds: 0.25 becomes 250 ms, and 0.0005 becomes 0,
        // which means no wait.
        SetLockTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
      },
      "SECONDS: how long to wait for the data folder's lock another program holds (default 60)");
  // The filter makes CLI11 list the defined subcommands rather than the parsed ones. Subcommands
  // added after this call do not get the option.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) AddLockTimeoutOption(*sub);
}

std::string LockRefusal(const FolderLock& lock) { return LockRefusal(lock.Status(), lock.File()); }

std::string LockRefusal(int status, const std::filesystem::path& file) {
  switch (status) {
    case status::kOk: return {};
    case status::kFolderBusy:
      // Dividing by 1000.0 keeps fractions, so a 1500 ms wait is shown as 1.5.
      return status::Text(status::kFolderBusy) + " (папка " + file.parent_path().string() +
             "): блокировка не получена за " + Seconds(LockTimeout().count() / 1000.0) + " с, команда не выполнена";
    case status::kPathNotFound: return status::Text(status::kPathNotFound) + ": " + file.parent_path().string();
    default:
      return "Файл блокировки " + file.string() +
             " не принят (это папка, ссылка или файл, который нельзя создать), команда не выполнена";
  }
}

bool LockRefused(const FolderLock& lock) {
  // An empty text is the sign of a held lock, so each refusing status must yield some text.
  const std::string why = LockRefusal(lock);
  if (why.empty()) return false;
  std::cerr << why << "\n";
  return true;
}

void RunUnderFolderLock(const std::string& dir, int& exitCode, const std::function<void()>& run) {
  if (!TVeltrumECG_DB::CheckDB(dir)) return run();
  const FolderLock lock(dir);
  if (LockRefused(lock)) {
    exitCode = kExitLockNotHeld;
    return;
  }
  run();
}

void RunReadingFolder(const std::string& dir, int& exitCode, const std::function<void()>& run) {
  const TArchiveReading reading(dir);
  if (reading.Held()) return run();
  if (reading.LockRefused()) {
    std::cerr << LockRefusal(reading.Status(), reading.FailedFile()) << "\n";
    exitCode = kExitLockNotHeld;
    return;
  }
  std::cerr << "Архив не прочитан: " << StoreFailureText(reading.Status(), reading.FailedFile()) << "\n";
  exitCode = 1;
}

}  // namespace veltrum::tool

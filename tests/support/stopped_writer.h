#pragma once
// Another program hung in the middle of a store: a child process that stores into a data folder and
// stops itself (SIGSTOP) once its store has made a given number of changes (the pause hook of
// archive/store_test_hook.h), the folder's lock held and the examination half written, until it is let go.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "archive/store_test_hook.h"
#include "platform/folder_lock.h"
#include "platform/message_box.h"

namespace veltrum::test_support {

class StoppedWriter {
 public:
  /// Starts `spawn` (which forks the writer told to stop after the changes it is given, ForkStore or
  /// SpawnPausedTool, and gives its pid) with `changes`, and waits until the writer has stopped there or
  /// has ended without stopping.
  StoppedWriter(int changes, const std::function<pid_t(int changes)>& spawn) {
    pid_ = spawn(changes);
    int st = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &st, WUNTRACED) != pid_) {
      pid_ = -1;
      return;
    }
    if (WIFSTOPPED(st)) {
      stopped_ = true;
      return;
    }
    exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    pid_ = -1;
  }
  ~StoppedWriter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  StoppedWriter(const StoppedWriter&) = delete;
  StoppedWriter& operator=(const StoppedWriter&) = delete;

  /// True while the writer is stopped in the middle of its store.
  bool Stopped() const { return stopped_; }
  /// Lets the writer go on and waits for its end; its exit code (-1 when it did not end normally).
  int Resume() {
    if (pid_ <= 0) return exitCode_;
    stopped_ = false;
    ::kill(pid_, SIGCONT);
    int st = 0;
    // A later store of the same run may stop again: it is let go too.
    while (::waitpid(pid_, &st, WUNTRACED) == pid_ && WIFSTOPPED(st)) ::kill(pid_, SIGCONT);
    exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    pid_ = -1;
    return exitCode_;
  }
  /// Lets the writer go on without waiting for it (from inside a wait of the test's own process).
  void Continue() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }
  /// The exit code of a writer that ended (-1 while it runs or is stopped).
  int ExitCode() const { return exitCode_; }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
  int exitCode_ = -1;
};

/// Forks `store` as the writer, stopped after `pauseAfter` changes of its store: its messages kept quiet,
/// its waits for the lock the default ones (not the test's windows), its exit code the body's result.
inline pid_t ForkStore(int pauseAfter, const std::function<int()>& store) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    RecordingMessageSink quiet;
    SetMessages(&quiet);
    SetLockWaiter(nullptr);
    SetStoreTestHook(PauseStoreAfter(pauseAfter));
    ::_exit(store() & 0xff);
  }
  return pid;
}

}  // namespace veltrum::test_support

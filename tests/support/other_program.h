#pragma once
// Another program on the same data folder: `body` runs in a child process (a second workstation, a tool)
// with its messages kept quiet, and its exit code is what the body returns.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/message_box.h"

namespace veltrum::test_support {

/// Starts `body` in a child process; its pid.
inline pid_t Spawn(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    RecordingMessageSink quiet;
    SetMessages(&quiet);
    ::_exit(body());
  }
  return pid;
}

/// Waits for a child; its exit code, -1 when it did not exit.
inline int ExitCode(pid_t pid) {
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/// Runs `body` as another program and waits for it.
inline int RunAsOtherProgram(const std::function<int()>& body) { return ExitCode(Spawn(body)); }

}  // namespace veltrum::test_support

#pragma once
// Another program that stores while this one shows a box: the tool stores a synthetic ECG as a new
// examination into the data folder, waiting for the folder's lock at most a second (--lock-timeout 1),
// so that a box shown while this program holds the lock makes that store fail instead of waiting for the
// user. A program of its own (fork and exec), not a forked copy of this one, which would share this
// process's hold on the lock.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace veltrum::test_support {

/// `tool synth DIR --lock-timeout 1`: its exit code (0 stored, 3 the archive busy), -1 when it did not end
/// normally.
inline int StoreMeanwhile(const std::filesystem::path& tool, const std::filesystem::path& dir) {
  const std::string program = tool.string(), folder = dir.string();
  std::vector<const char*> argv = {program.c_str(), "synth", folder.c_str(), "--lock-timeout", "1", nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {  // only async-signal-safe calls until exec
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int st = 0;
  if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/// A message sink that lets the tool store (StoreMeanwhile) while each message is shown, keeping its exit
/// codes; the messages themselves go to `next`.
class StoreWhileShownSink : public MessageSink {
 public:
  StoreWhileShownSink(std::filesystem::path tool, std::filesystem::path dir, MessageSink& next)
      : tool_(std::move(tool)), dir_(std::move(dir)), next_(next) {}
  bool Show(MessageKind kind, const std::string& text) override {
    stores.push_back(StoreMeanwhile(tool_, dir_));
    return next_.Show(kind, text);
  }
  std::vector<int> stores;

 private:
  std::filesystem::path tool_, dir_;
  MessageSink& next_;
};

}  // namespace veltrum::test_support

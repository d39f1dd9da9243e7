#pragma once
// Runs the built veltrum-tool (VELTRUM_TOOL_PATH, set by the build) and captures what it printed,
// and a fixture with a fresh archive of 5 examinations for each test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/fresh_temp_dir.h"
#include "tests/support/shared_records.h"

namespace veltrum::tooltest {

namespace fs = std::filesystem;
namespace test_support = ::veltrum::test_support;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

/// Runs the program `tool` with args (each quoted) in the caller's folder, or in `cwd` when given; stderr
/// goes through a file in scratch.
inline RunResult RunProgram(const fs::path& tool, const std::vector<std::string>& args, const fs::path& scratch,
                            const fs::path& cwd = {}) {
  std::string cmd = cwd.empty() ? std::string() : "cd '" + cwd.string() + "' && ";
  cmd += "'" + tool.string() + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  const fs::path err = scratch / "stderr.txt";
  cmd += " 2>'" + err.string() + "'";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFileBytes(err);
  return r;
}

/// Runs the built veltrum-tool (see RunProgram).
inline RunResult RunTool(const std::vector<std::string>& args, const fs::path& scratch, const fs::path& cwd = {}) {
  return RunProgram(VELTRUM_TOOL_PATH, args, scratch, cwd);
}

/// Starts the built veltrum-tool in a child process with its output dropped; the child's pid (-1 when the
/// fork failed). The caller waits for it or kills it. With `pauseAfter`, the tool stops itself after that
/// many changes of a store (archive/store_test_hook.h).
inline pid_t SpawnQuietTool(const std::vector<std::string>& args, int pauseAfter = 0) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (pauseAfter > 0) ::setenv("VELTRUM_STORE_PAUSE_AFTER", std::to_string(pauseAfter).c_str(), 1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> argv{const_cast<char*>(VELTRUM_TOOL_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(VELTRUM_TOOL_PATH, argv.data());
  ::_exit(127);
}

/// A copy of the built veltrum-tool in `folder`, where no rule base lies beside it: the program's own
/// rule base (US beside the program) then does not load and the conclusion file keeps its first line.
inline fs::path ToolWithoutRules(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path copy = folder / "veltrum-tool";
  fs::copy_file(VELTRUM_TOOL_PATH, copy, fs::copy_options::overwrite_existing);
  return copy;
}

/// A fresh temporary folder with an archive of 5 examinations made by make-archive.
class ToolArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::veltrum::test_support::FreshTempDir("veltrum_tool_");
    archive_ = root_ / "DTA";
    ASSERT_EQ(Run({"make-archive", archive_.string(), "--size", "5"}).exitCode, 0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  RunResult Run(const std::vector<std::string>& args) const { return RunTool(args, root_); }

  fs::path root_;
  fs::path archive_;
};

}  // namespace veltrum::tooltest

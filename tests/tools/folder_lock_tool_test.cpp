// veltrum-tool against a data folder whose lock it cannot hold: another process that holds veltrum.lck and
// never lets it go, a tool stopped while it holds it, and a veltrum.lck that is a folder or a dangling
// link. Every command that writes into the folder gives up after --lock-timeout, says why and exits 3,
// leaving the folder byte for byte as it was; the wait itself ends as soon as the lock is free. And the
// workstation's wait window as `window lock-wait` shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"
#include "tests/support/stopped_writer.h"
#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
using veltrum::test_support::FolderBytes;
using veltrum::test_support::ForeignLock;
using veltrum::test_support::HoldsLock;
using veltrum::test_support::StoppedWriter;
using Clock = std::chrono::steady_clock;

constexpr int kExitLockNotHeld = 3;
const std::string kBusy = "Архив занят другой программой";

// An archive of 5 with examination 1 stored, for the commands that refuse an empty slot first.
class FolderLockTool : public ToolArchiveTest {
 protected:
  void SetUp() override {
    ToolArchiveTest::SetUp();
    ASSERT_EQ(Run({"synth", archive_.string()}).exitCode, 0);
  }
  std::string Dir() const { return archive_.string(); }
  // Each command with the lock's wait option; a wait of 0 gives up at once.
  std::vector<std::vector<std::string>> WritingCommands() const {
    const std::string pdf = (root_ / "r.pdf").string(), png = (root_ / "t.png").string();
    return {{"analyze", Dir(), "1"},
            {"stats", Dir(), "--add", "1"},
            {"stats", Dir(), "--rebuild", "all"},
            {"record", Dir(), "--fio", "ИВАНОВ", "--birth-year", "60", "--sex", "M"},
            {"import-orlix", Dir(), "--model", "03", "--fio", "ИВАНОВ", "--birth-year", "60", "--sex", "M"},
            {"import-wfdb", Dir(), (root_ / "none.hea").string(), "--name", "ИВАНОВ"},
            {"synth", Dir()},
            {"fill-archive", Dir(), "--count", "2"},
            {"compare-diagnostics", Dir(), "--prev", "a.dta", "--new", "b.dta"},
            {"dump", Dir(), "1", "--table", "filter"},
            {"module-check", Dir(), "1"},
            {"report", Dir(), "1", "--pdf", pdf},
            {"trace", Dir(), "1", "--png", png},
            {"window", "param-table", Dir(), "--num", "1"},
            {"window", "module-check", Dir(), "--num", "1"}};
  }
};

// The tool run in a child process, its output dropped, killed when the test ends.
struct Child {
  explicit Child(const std::vector<std::string>& args) : pid(SpawnQuietTool(args)) {}
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
  }
  pid_t pid = -1;
};

std::vector<std::string> With(std::vector<std::string> args, const std::string& timeout) {
  args.insert(args.end(), {"--lock-timeout", timeout});
  return args;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += a + " ";
  return s;
}

TEST_F(FolderLockTool, EveryWritingCommandRefusesAFolderAnotherProgramHolds) {
  const ForeignLock holder(archive_);
  ASSERT_TRUE(holder.Held());
  const auto before = FolderBytes(archive_);
  for (const std::vector<std::string>& command : WritingCommands()) {
    const RunResult r = Run(With(command, "0"));
    EXPECT_EQ(r.exitCode, kExitLockNotHeld) << Joined(command) << r.err;
    EXPECT_NE(r.err.find(kBusy + " (папка " + Dir() + ")"), std::string::npos) << Joined(command) << r.err;
    EXPECT_EQ(r.out, "") << Joined(command);
    EXPECT_EQ(FolderBytes(archive_), before) << Joined(command);
  }
  EXPECT_FALSE(fs::exists(root_ / "r.pdf"));
  EXPECT_FALSE(fs::exists(root_ / "t.png"));
}

// The wait lasts the time given (far below the default of a minute) and is told with it; a lock let go
// during the wait is taken and the command runs.
TEST_F(FolderLockTool, TheWaitLastsTheTimeoutAndEndsWhenTheLockIsFree) {
  {
    const ForeignLock holder(archive_);
    ASSERT_TRUE(holder.Held());
    const auto start = Clock::now();
    const RunResult r = Run(With({"analyze", Dir(), "1"}, "1"));
    const auto waited = Clock::now() - start;
    EXPECT_EQ(r.exitCode, kExitLockNotHeld) << r.err;
    EXPECT_NE(r.err.find("блокировка не получена за 1 с"), std::string::npos) << r.err;
    EXPECT_GE(waited, std::chrono::seconds(1));
    EXPECT_LT(waited, std::chrono::seconds(30));
  }
  const ForeignLock holder(archive_, std::chrono::milliseconds(300));
  ASSERT_TRUE(holder.Held());
  const RunResult r = Run(With({"stats", Dir(), "--add", "1"}, "30"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"total\":1"), std::string::npos) << r.out;
}

// A tool stopped (SIGSTOP) while it holds the lock, as a hung program: the others give up after their
// wait and tell it; they change nothing.
TEST_F(FolderLockTool, AToolStoppedWhileItHoldsTheLockFreezesNoOther) {
  // A recording whose simulated module waits 5 s for data holds the lock meanwhile.
  const fs::path script = root_ / "slow.json";
  std::ofstream(script) << R"({"faults": {"timeout": true}, "wait_ms": 5000})";
  const std::vector<std::string> args = {"record", Dir(), "--fio", "ИВАНОВ", "--birth-year", "60", "--sex", "M",
                                         "--sim", script.string()};
  const Child recording(args);
  ASSERT_GT(recording.pid, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!HoldsLock(recording.pid, archive_ / "veltrum.lck") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(HoldsLock(recording.pid, archive_ / "veltrum.lck"));
  ::kill(recording.pid, SIGSTOP);
  const auto before = FolderBytes(archive_);
  const auto start = Clock::now();
  const RunResult analyze = Run(With({"analyze", Dir(), "1"}, "1"));
  const auto waited = Clock::now() - start;
  const RunResult add = Run(With({"stats", Dir(), "--add", "1"}, "0.2"));
  const RunResult import = Run(With({"import-orlix", Dir(), "--model", "06", "--fio", "ИВАНОВ", "--birth-year", "60",
                                     "--sex", "M"},
                                    "0.2"));
  EXPECT_EQ(analyze.exitCode, kExitLockNotHeld) << analyze.err;
  EXPECT_NE(analyze.err.find(kBusy), std::string::npos) << analyze.err;
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_EQ(add.exitCode, kExitLockNotHeld) << add.err;
  EXPECT_EQ(import.exitCode, kExitLockNotHeld) << import.err;
  EXPECT_EQ(FolderBytes(archive_), before);
}

// A veltrum.lck that is no regular file is refused at once, never followed: no run without the lock, and
// a dangling link's target is not made.
TEST_F(FolderLockTool, ALockFileThatIsAFolderOrALinkIsRefused) {
  const fs::path lock = archive_ / "veltrum.lck", outside = root_ / "outside.lck";
  const auto before = FolderBytes(archive_);
  for (const bool asFolder : {true, false}) {
    fs::remove_all(lock);
    if (asFolder) fs::create_directory(lock);
    else fs::create_symlink(outside, lock);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"analyze", Dir(), "1"}, {"stats", Dir(), "--add", "1"}, {"synth", Dir()}}) {
      const RunResult r = Run(command);
      EXPECT_EQ(r.exitCode, kExitLockNotHeld) << Joined(command) << r.err;
      EXPECT_NE(r.err.find("Файл блокировки " + lock.string() + " не принят"), std::string::npos) << r.err;
      EXPECT_EQ(FolderBytes(archive_), before) << Joined(command);
      EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << Joined(command);
    }
  }
}

// The workstation's wait window as `window` shows it: against the lock the tool holds through a descriptor
// of its own, cancelled by its button; the wait ends busy and the folder is as it was.
TEST_F(FolderLockTool, TheWorkstationsWaitWindowIsShownAndCancelled) {
  const auto before = FolderBytes(archive_);
  const fs::path png = root_ / "lock-wait.png";
  const RunResult r = Run({"window", "lock-wait", Dir(), "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["caption"], "Архив занят");
  EXPECT_EQ(j["folder"], fs::canonical(archive_).string());
  EXPECT_EQ(j["application_modal"], true);
  EXPECT_EQ(j["button"], "Отмена");
  EXPECT_EQ(j["status"], 1003);
  EXPECT_GT(fs::file_size(png), 0u);
  EXPECT_EQ(FolderBytes(archive_), before);
}

// The last number pos.dta holds (day, month, year as words, then the number).
int LastNumber(const fs::path& dir) {
  const std::string bytes = ReadFileBytes(dir / "pos.dta");
  if (bytes.size() < 10) return 0;
  std::uint32_t n = 0;
  for (int i = 9; i >= 6; --i) n = n << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return static_cast<int>(n);
}

// The readers never show a store half made. A full ring of 5; another run of the tool stores a new
// examination into the next slot (the oldest one's) and is stopped after each of its changes in turn, the
// lock held and the examination half written. Meanwhile `catalog` and `show` of that slot either give what
// the archive held before the store, or wait their --lock-timeout and give up, busy, exit 3, printing
// nothing; run with a long wait and the writer let go meanwhile, they give the new examination whole.
TEST_F(FolderLockTool, CatalogAndShowNeverShowAStoreHalfMade) {
  const fs::path ring = root_ / "ring";
  ASSERT_EQ(Run({"make-archive", ring.string(), "--size", "5"}).exitCode, 0);
  ASSERT_EQ(Run({"fill-archive", ring.string(), "--count", "5", "--seed", "21"}).exitCode, 0);
  int attempts = 0, refused = 0, sameAsBefore = 0, whole = 0;
  for (int changes = 1;; ++changes) {
    const int slot = LastNumber(ring) % 5 + 1;
    const std::string name = "ПОЛУ" + std::to_string(changes) + " П.П.";
    const std::vector<std::string> catalog = {"catalog", ring.string()};
    const std::vector<std::string> show = {"show", ring.string(), std::to_string(slot)};
    const RunResult catalogBefore = Run(catalog), showBefore = Run(show);
    ASSERT_EQ(catalogBefore.exitCode, 0) << catalogBefore.err;
    StoppedWriter writer(changes, [&](int n) { return SpawnQuietTool({"synth", ring.string(), "--name", name}, n); });
    if (!writer.Stopped()) {
      ASSERT_EQ(writer.ExitCode(), 0);
      ASSERT_GT(changes, 2) << "the store stopped after none of its changes";
      break;  // the store makes fewer changes: every one has been tried
    }
    for (const auto& [reader, before] : {std::pair{catalog, catalogBefore}, std::pair{show, showBefore}}) {
      const RunResult r = Run(With(reader, "0.2"));
      ++attempts;
      SCOPED_TRACE(Joined(reader) + "after " + std::to_string(changes) + " changes");
      if (r.exitCode == kExitLockNotHeld) {
        ++refused;
        EXPECT_NE(r.err.find(kBusy + " (папка " + fs::canonical(ring).string() + ")"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
      } else {
        ++sameAsBefore;
        EXPECT_EQ(r.exitCode, before.exitCode) << r.err;
        EXPECT_EQ(r.out, before.out);
      }
    }
    // Both again, waiting, started while the store is stopped and let go after 0.3 s: each reads it whole.
    const std::vector<std::string> readers[2] = {catalog, show};
    RunResult waited[2];
    std::thread runs[2];
    for (int k = 0; k < 2; ++k) {
      const fs::path scratch = root_ / ("reader" + std::to_string(k));
      fs::create_directories(scratch);
      runs[k] = std::thread([&, k, scratch] { waited[k] = RunTool(With(readers[k], "60"), scratch); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int writerExit = writer.Resume();
    for (std::thread& t : runs) t.join();
    ASSERT_EQ(writerExit, 0);
    for (int k = 0; k < 2; ++k) {
      ++attempts;
      SCOPED_TRACE(Joined(readers[k]) + "waiting, after " + std::to_string(changes) + " changes");
      const RunResult after = Run(readers[k]);
      EXPECT_EQ(waited[k].exitCode, 0) << waited[k].err;
      EXPECT_EQ(waited[k].out, after.out);
      if (waited[k].exitCode == 0 && waited[k].out == after.out) ++whole;
    }
    const RunResult shown = Run(show);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"name\":\"" + name + "\""), std::string::npos) << shown.out;
    EXPECT_NE(Run(catalog).out.find("\"number\":" + std::to_string(slot) + ",\"name\":\"" + name + "\""),
              std::string::npos);
  }
  std::cout << "catalog and show during a stopped store: " << attempts << " attempts, " << refused
            << " waited 0.2 s and refused busy, " << whole << " waited and read the store whole, " << sameAsBefore
            << " as before the store, 0 half written\n";
  EXPECT_EQ(refused + whole, attempts);  // a stopped store holds the lock: every reader waits for it
}

TEST_F(FolderLockTool, TheWaitIsGivenInSecondsFrom0To86400) {
  for (const char* bad : {"-1", "86401", "1e9"}) {
    const RunResult r = Run(With({"analyze", Dir(), "1"}, bad));
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.err.find("Неверное значение параметра --lock-timeout"), std::string::npos) << r.err;
  }
  // Before the subcommand as well as after it.
  EXPECT_EQ(Run({"--lock-timeout", "0.5", "analyze", Dir(), "1"}).exitCode, 0);
}

}  // namespace

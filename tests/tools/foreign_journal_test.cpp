// A journal a killed fill-archive left, copied into another data folder whose examinations carry the
// same generated ECGs in those slots: the folder it was made in rolls it back, the other folder keeps
// every examination and sets the journal aside. And a journal of a store that completed, copied while the
// store was under way and put back after it: it undoes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/glob.h"
#include "archive/records.h"
#include "archive/store_journal.h"
#include "platform/record_file.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/journal_cut.h"
#include "tests/support/stopped_writer.h"
#include "tests/tools/tool_runner.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using tooltest::RunTool;
using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const fs::path& f) {
  Bytes b;
  ReadWholeFile(f, b);
  return b;
}

// Runs `args` in steps, stopping the tool after each, until its journal in `dir` holds a record of
// ekg2.dta; then kills it (as a power cut would). The journal as the kill left it; empty when the tool
// ended first.
Bytes KilledAfterItsFirstEcgWrite(const std::vector<std::string>& args, const fs::path& dir) {
  const pid_t pid = tooltest::SpawnQuietTool(args);
  Bytes journal;
  for (int step = 0; step < 200000; ++step) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (::kill(pid, SIGSTOP) != 0) break;
    int st = 0;
    if (::waitpid(pid, &st, WUNTRACED) != pid || !WIFSTOPPED(st)) break;  // it ended
    journal = FileBytes(dir / kStoreJournalName);
    if (!test_support::CutAfterFirstChangeOf(journal, "ekg2.dta").empty()) break;
    journal.clear();
    ::kill(pid, SIGCONT);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return journal;
}

// The folder's files with the records of examination `slot` blanked and the last-number files and the commit
// record left out: what a completed store of that one examination may change.
std::map<std::string, std::string> BesidesSlot(std::map<std::string, std::string> files, int slot) {
  const std::map<std::string, std::size_t> sizes = {
      {"dan.dta", Ishod::kSize},     {"dan2.dta", ishod_d::kSize}, {"kat.dta", katal::kSize},      {"Otv.dta", Otved::kSize},
      {"dgncodes.dta", Zaklu::kSize}, {"ekg2.dta", sizeof(tarr3)}, {"ekgd.dta", sizeof(tarrd)}, {"ekgp.dta", sizeof(tarrp)}};
  for (const char* pos : {"pos.dta", "pos_1.dta", "pos_2.dta"}) files.erase(pos);
  files.erase(test_support::kCommitRecord);
  for (const auto& [name, size] : sizes) {
    auto it = files.find(name);
    if (it != files.end() && it->second.size() >= slot * size) it->second.replace((slot - 1) * size, size, size, '\0');
  }
  return files;
}

TEST(ForeignJournal, AKilledFillArchivesJournalRollsBackItsOwnFolderAndChangesNothingInAnother) {
  const fs::path scratch = test_support::FreshTempDir("veltrum_fj_");
  const fs::path x = scratch / "X", y = scratch / "Y";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"make-archive", y.string(), "--size", "300"}, {"fill-archive", y.string(), "--count", "10", "--seed", "2"},
           {"make-archive", x.string(), "--size", "300"}, {"fill-archive", x.string(), "--count", "5", "--seed", "1"}})
    ASSERT_EQ(RunTool(args, scratch).exitCode, 0) << args[0];
  const auto xBefore = test_support::FolderBytes(x);
  const Bytes killed = KilledAfterItsFirstEcgWrite({"fill-archive", x.string(), "--count", "250", "--seed", "3"}, x);
  ASSERT_FALSE(killed.empty()) << "fill-archive ended before its journal held an ECG";
  // Its own folder: rolled back before the next store, which takes number 6 again; the user is told when
  // the kill left a change to put back (it may have come between the ECG's entry and its write).
  const bool leftAChange = !test_support::ChangedFiles(xBefore, test_support::FolderBytes(x, {kStoreJournalName})).empty();
  const auto own = RunTool({"fill-archive", x.string(), "--count", "1", "--seed", "4"}, scratch);
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_EQ(own.err.find("Архив возвращён к состоянию до начала этого сохранения") != std::string::npos, leftAChange) << own.err;
  EXPECT_EQ(BesidesSlot(test_support::FolderBytes(x), 6), BesidesSlot(xBefore, 6));

  // The other folder, its examinations 6 to 10 holding the same ECG as X's 6: the journal as the kill
  // after that first ECG write leaves it.
  const Bytes journal = test_support::CutAfterFirstChangeOf(killed, "ekg2.dta");
  ASSERT_EQ(RewriteFile(y / kStoreJournalName, journal), 0);
  const std::set<std::string> journals = {kStoreJournalName, kSetAsideJournalName};
  const auto yBefore = test_support::FolderBytes(y, journals);
  const auto r = RunTool({"fill-archive", y.string(), "--count", "1", "--seed", "9"}, scratch);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("не относится к этому архиву"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Архив возвращён"), std::string::npos) << r.err;
  const bool unchanged = BesidesSlot(test_support::FolderBytes(y, journals), 11) == BesidesSlot(yBefore, 11);
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(FileBytes(y / kSetAsideJournalName), journal);
  EXPECT_FALSE(fs::exists(fs::symlink_status(y / kStoreJournalName)));
  std::cout << "| another folder's fill-archive journal cut after its first ECG write, the same ECG here under another "
               "passport | "
            << (unchanged ? "nothing (but examination 11, stored as asked)" : "CHANGED") << " | "
            << r.err.substr(0, r.err.find('\n')) << " |\n";
  fs::remove_all(scratch);
}

// Each store path of the tools, stopped after each of its changes in turn (from the sync of a change's
// entry on, the journal holds what it holds until the next change, and after the last one until it is
// removed): the journal copied there and put back once the tool has stored its examination and ended.
// The next reader sets it aside and says so; the folder stays as the completed store left it, byte for
// byte (its commit record too), and nothing is told of a restore.
TEST(CompletedStoreJournal, PutBackAfterTheStoreChangesNothing) {
  const fs::path scratch = test_support::FreshTempDir("veltrum_cj_");
  const fs::path dir = scratch / "DTA";
  ASSERT_EQ(RunTool({"make-archive", dir.string(), "--size", "40"}, scratch).exitCode, 0);
  ASSERT_EQ(RunTool({"fill-archive", dir.string(), "--count", "3", "--seed", "5"}, scratch).exitCode, 0);
  const std::string record = (fs::path(std::getenv("VELTRUM_SHARED_DATA")) / "ludb" / "1.hea").string();
  const std::vector<std::vector<std::string>> stores = {
      {"record", dir.string(), "--fio", "ЗАПИСАН", "--birth-year", "60", "--sex", "M"},
      {"import-wfdb", dir.string(), record, "--name", "ИМПОРТ"},
      {"fill-archive", dir.string(), "--count", "1", "--seed", "7"},
  };
  const std::set<std::string> journals = {kStoreJournalName, kSetAsideJournalName};
  for (const std::vector<std::string>& store : stores) {
    std::string lastTold;
    for (int changes = 1;; ++changes) {
      SCOPED_TRACE(store[0] + " stopped after " + std::to_string(changes) + " changes");
      test_support::StoppedWriter writer(changes, [&](int n) { return tooltest::SpawnQuietTool(store, n); });
      if (!writer.Stopped()) {
        ASSERT_EQ(writer.ExitCode(), 0);
        ASSERT_GT(changes, 2) << "the store stopped after none of its changes";
        break;  // the store makes fewer changes: every one has been tried
      }
      const Bytes copy = FileBytes(dir / kStoreJournalName);
      ASSERT_FALSE(copy.empty());
      ASSERT_EQ(writer.Resume(), 0);
      const auto stored = test_support::FolderBytes(dir, journals);
      const Bytes commitRecord = FileBytes(dir / kStoreCommitName);
      ASSERT_EQ(RewriteFile(dir / kStoreJournalName, copy), 0);
      const auto r = RunTool({"catalog", dir.string()}, scratch);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(r.err.find("Архив не изменён"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Архив возвращён"), std::string::npos) << r.err;
      lastTold = r.err;
      const std::set<std::string> changed = test_support::ChangedFiles(stored, test_support::FolderBytes(dir, journals));
      EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
      EXPECT_EQ(FileBytes(dir / kStoreCommitName), commitRecord);
      EXPECT_EQ(FileBytes(dir / kSetAsideJournalName), copy);
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kStoreJournalName)));
      fs::remove(dir / kSetAsideJournalName);
    }
    // After the last change every change is there, and the journal proves it belongs here: it is set aside
    // as one of a store completed.
    EXPECT_NE(lastTold.find("уже завершено"), std::string::npos) << store[0] << ": " << lastTold;
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace veltrum

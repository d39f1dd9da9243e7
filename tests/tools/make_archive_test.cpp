// The archive maker, called directly and through veltrum-tool make-archive.
#include "archive/archive_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "archive/delta_code.h"
#include "archive/pos_obj.h"
#include "archive/records.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder, removed afterwards. Tests build an archive below
// root_, either by calling MakeArchive in process or by running the tool through RunTool. The
// refusal and failure tests compare Listing() before and after the attempt.
class MakeArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::veltrum::test_support::FreshTempDir("veltrum_mk_");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Names and sizes of every entry below the folder, to show that a refusal changed nothing.
  std::vector<std::pair<std::string, std::uintmax_t>> Listing() const {
    // Folders are listed too, with size 0, so an empty folder left behind shows as a difference.
    // Contents are not compared, just paths and sizes.
    std::vector<std::pair<std::string, std::uintmax_t>> v;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      v.emplace_back(e.path().string(), e.is_regular_file() ? e.file_size() : 0);
    // Directory iteration has no specified order, so two listings compare equal only after
    // sorting.
    std::sort(v.begin(), v.end());
    return v;
  }

  fs::path root_;
};

struct ExpectedFile {
  const char* name;
  std::uintmax_t bytes;
};

// Files with one record per examination grow with the archive size: dan.dta is 500 records of 142
// bytes, 71000 in all, and ekg2.dta 500 of 28130. The .nsi files and the three pos files keep the
// same size whatever the number of examinations.
const ExpectedFile kArchiveOf500[] = {
    {"dan.dta", 71000},         {"dan2.dta", 63500},         {"kat.dta", 5500},         {"Otv.dta", 16000},
    {"dgncodes.dta", 5500},     {"ekg2.dta", 14065000},      {"ekgd.dta", 4219500},     {"ekgp.dta", 2106000},
    {"nast.nsi", 415},          {"uca.nsi", 840},            {"wra.nsi", 840},          {"dgn.nsi", 836},
    {"pos.dta", 10},            {"pos_1.dta", 10},           {"pos_2.dta", 10},
};

TEST_F(MakeArchiveTest, EveryFileHasItsSizeAndTheRecordFilesAreZero) {
  const fs::path dir = root_ / "DTA";
  std::string error;
  ASSERT_EQ(MakeArchive(dir, 500, error), kMakeArchiveOk) << error;
  EXPECT_TRUE(error.empty());
  std::size_t count = 0;
  for (const ExpectedFile& f : kArchiveOf500) {
    ASSERT_TRUE(fs::is_regular_file(dir / f.name)) << f.name;
    EXPECT_EQ(fs::file_size(dir / f.name), f.bytes) << f.name;
    ++count;
    // The pos files hold today's date, so they are not all zeros; their content is checked in the
    // next test.
    if (std::string_view(f.name).starts_with("pos")) continue;
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(ReadWholeFile(dir / f.name, bytes), status::kOk);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(bytes.size())) << f.name;
  }
  // Equal counts mean the folder holds no entry beyond the table, such as a leftover temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), static_cast<std::ptrdiff_t>(count));
}

TEST_F(MakeArchiveTest, NewArchiveReadsWithoutErrorAsLastNumber0Today) {
  const fs::path dir = root_ / "a" / "b";  // missing folders are created
  std::string error;
  ASSERT_EQ(MakeArchive(dir, 7, error), kMakeArchiveOk) << error;
  std::int64_t dbSize = 0;
  // The capacity is derived from the length of dan.dta: 7 records of 142 bytes make 994 bytes,
  // giving 7.
  ASSERT_EQ(RecordCount(ResolveInFolder(dir, files::kDan), Ishod::kSize, dbSize), status::kOk);
  EXPECT_EQ(dbSize, 7);
  // The last examination of every per-examination file reads.
  const std::pair<std::string_view, std::size_t> perExam[] = {
      {files::kDan, Ishod::kSize},     {files::kDan2, ishod_d::kSize}, {files::kKat, katal::kSize},
      {files::kOtv, Otved::kSize},     {files::kDgnCodes, Zaklu::kSize}, {files::kEkg2, kTarr3Size},
      {files::kEkgd, kTarrdSize},      {files::kEkgp, kTarrpSize}};
  // Record indexes start at 0, so with 7 examinations index 6 must read and index 7, just past the
  // end, must give kReadError. Together the two reads pin the length of each file.
  for (const auto& [name, size] : perExam) {
    std::vector<std::uint8_t> rec(size, 0xEE);
    EXPECT_EQ(ReadRecord(ResolveInFolder(dir, name), dbSize - 1, rec), status::kOk) << name;
    EXPECT_EQ(ReadRecord(ResolveInFolder(dir, name), dbSize, rec), status::kReadError) << name;
  }
  // The settings record and the lists read as one record each.
  for (const auto& [name, size] : {std::pair{files::kNast, Nas::kSize}, std::pair{files::kUca, NameList60::kSize},
                                   std::pair{files::kWra, NameList60::kSize}, std::pair{files::kDgn, Tdia::kSize}}) {
    std::vector<std::uint8_t> rec(size);
    EXPECT_EQ(ReadRecord(ResolveInFolder(dir, name), 0, rec), status::kOk) << name;
    EXPECT_EQ(fs::file_size(ResolveInFolder(dir, name)), size) << name;
  }
  // A stored ECG that was never written decodes to zeros.
  auto code = std::make_unique<tarr3>();
  ASSERT_EQ(ReadRecord(ResolveInFolder(dir, files::kEkg2), 6, {code->Data()->Data(), kTarr3Size}), status::kOk);
  auto ecg = std::make_unique<tarr>();
  // Starting from 3 everywhere proves that the zero checked below was written by the decoder and
  // was not there beforehand.
  FillAll(*ecg, std::int16_t{3});
  DecodeMainECG(*code, *ecg);
  EXPECT_EQ((*ecg)[kLeadV6][ECGLen], 0);
  // The last-number file and both backups: number 0 and today's date.
  const TDateTime today = Today();
  for (std::string_view name : {files::kPos, files::kPos1, files::kPos2}) {
    std::vector<std::uint8_t> b(Tpos::kSize);
    ASSERT_EQ(ReadRecord(dir / std::string(name), 0, b), status::kOk) << name;
    const Tpos p = Tpos::Decode(b.data());
    EXPECT_EQ(p.Posnom, 0) << name;
    // The stored date is validated first, with an assertion, so that EncodeDate gets a real
    // calendar date.
    ASSERT_TRUE(IsValidDate(p.GOD_p, p.MES_p, p.DEN_p)) << name;
    EXPECT_EQ(EncodeDate(p.GOD_p, p.MES_p, p.DEN_p), today) << name;
  }
  // The position object must accept the new files as they are. With last number 0 and a maximum of
  // 7, the first increment gives examination 1.
  TPosObj pos;
  pos.SetPath(dir.string());
  EXPECT_EQ(pos.Loaded(), lsLoaded);
  pos.SetMaxNum(static_cast<std::int32_t>(dbSize));
  pos.IncLastNum();
  EXPECT_EQ(pos.Num(), 1);  // the first examination of the new archive
}

// An existing folder is accepted as long as it holds no archive file. With size 1 each
// per-examination file is exactly one record long.
TEST_F(MakeArchiveTest, SmallestArchiveInAnExistingEmptyFolder) {
  fs::create_directories(root_ / "one");
  std::string error;
  ASSERT_EQ(MakeArchive(root_ / "one", 1, error), kMakeArchiveOk) << error;
  EXPECT_EQ(fs::file_size(root_ / "one" / "ekg2.dta"), kTarr3Size);
  EXPECT_EQ(fs::file_size(root_ / "one" / "kat.dta"), katal::kSize);
}

// ---- Refusals: nothing is written.

struct Refusal {
  // Serves both as the test's name suffix and as the key by which the test body picks the obstacle
  // to set up. The size cases match no key and run against a folder that does not exist yet.
  const char* name;
  int size;
  int result;
};

class MakeArchiveRefusal : public MakeArchiveTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MakeArchiveRefusal, WritesNothing) {
  const Refusal& c = GetParam();
  const std::string name = c.name;
  fs::path dir = root_ / "DTA";
  if (name == "HoldsAnArchive") {
    fs::create_directories(dir);
    std::ofstream(dir / "KAT.DTA") << "x";  // any spelling
  }
  // A settings file alone, with no examination data beside it, is enough for the folder to count
  // as holding an archive.
  if (name == "HoldsAnotherArchiveFile") {
    fs::create_directories(dir);
    std::ofstream(dir / "Nast.nsi") << "settings of somebody";
  }
  if (name == "IsAFile") std::ofstream(dir) << "x";
  // The parent of the target is a regular file, so the folder cannot be created at all.
  if (name == "BelowAFile") {
    std::ofstream(root_ / "file") << "x";
    dir = root_ / "file" / "DTA";
  }
  // Taken after the obstacle is in place, so that the setup itself does not count as a change.
  const auto before = Listing();
  std::string error;
  EXPECT_EQ(MakeArchive(dir, c.size, error), c.result);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Listing(), before);
}

// 0 and 65536 sit just outside the accepted sizes; the lower limit, 1, is accepted in the
// smallest-archive test.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeArchiveRefusal,
    ::testing::Values(Refusal{"SizeZero", 0, kMakeArchiveBadSize}, Refusal{"SizeNegative", -1, kMakeArchiveBadSize},
                      Refusal{"SizeAbove65535", 65536, kMakeArchiveBadSize},
                      Refusal{"HoldsAnArchive", 10, kMakeArchiveExists},
                      Refusal{"HoldsAnotherArchiveFile", 10, kMakeArchiveExists},
                      Refusal{"IsAFile", 10, kMakeArchiveWriteFailed},
                      Refusal{"BelowAFile", 10, kMakeArchiveWriteFailed}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// A file-size limit makes ekg2.dta fail part way: every file and folder made so far is removed again.
TEST_F(MakeArchiveTest, FailurePartWayRemovesWhatItCreated) {
  // A file that was there before must survive the clean-up, which may remove just what this run
  // created.
  std::ofstream(root_ / "keep.txt") << "not ours";
  const auto before = Listing();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // The limit is 1048576 bytes: dan.dta with its 71000 fits, ekg2.dta with its 14065000 does not.
  // Lowering the soft limit alone lets the process raise it again afterwards.
  small.rlim_cur = 1 << 20;
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns into
  // a failed write that MakeArchive can report, so this must come before the limit is lowered.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // Neither "new" nor "DTA" exists yet, so both levels of folder have to disappear again.
  const int r = MakeArchive(root_ / "new" / "DTA", 500, error);
  // Limit and handler are put back before the checks, so that test output and later tests are not
  // affected.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r, kMakeArchiveWriteFailed);
  EXPECT_NE(error.find("ekg2.dta"), std::string::npos) << error;
  EXPECT_EQ(Listing(), before);
}

// ---- The command line.

struct RunResult {
  int exitCode;
  std::string err;
};

// Runs the tool through the shell with its standard output discarded and its error text collected
// in errFile. args goes into the command line as it stands, so callers quote paths themselves. A
// run that did not exit normally, for instance one ended by a signal, gives -1.
RunResult RunTool(const std::string& args, const fs::path& errFile) {
  const std::string cmd = std::string("'") + VELTRUM_TOOL_PATH + "' " + args + " >/dev/null 2>'" + errFile.string() + "'";
  const int raw = std::system(cmd.c_str());
  std::ifstream in(errFile);
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

// The command must produce the same file sizes as the direct call with 500 examinations.
TEST_F(MakeArchiveTest, CommandCreatesTheArchive) {
  const fs::path dir = root_ / "DTA";
  const RunResult r = RunTool("make-archive '" + dir.string() + "' --size 500", root_ / "err.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const ExpectedFile& f : kArchiveOf500) EXPECT_EQ(fs::file_size(dir / f.name), f.bytes) << f.name;
}

struct CommandRefusal {
  const char* name;
  // Kept as text so that values which are not whole numbers can reach the tool's own parsing.
  const char* sizeArg;
  const char* message;  ///< a piece of the Russian message
};

class MakeArchiveCommandRefusal : public MakeArchiveTest, public ::testing::WithParamInterface<CommandRefusal> {};

TEST_P(MakeArchiveCommandRefusal, ExitsWith2AndARussianMessageWritingNothing) {
  const CommandRefusal& c = GetParam();
  const fs::path dir = root_ / "DTA";
  if (std::string(c.name) == "HoldsAnArchive") {
    fs::create_directories(dir);
    std::ofstream(dir / "ekg2.dta") << "x";
  }
  // The error file lies outside root_, because inside it would appear in the second listing. The
  // process number keeps test processes running at the same time apart.
  const fs::path errFile = fs::temp_directory_path() / ("veltrum_mk_err_" + std::to_string(::getpid()));
  const auto before = Listing();
  const RunResult r = RunTool("make-archive '" + dir.string() + "' --size " + c.sizeArg, errFile);
  fs::remove(errFile);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(Listing(), before);
}

// Bad sizes and an occupied folder share exit code 2, so the message tells them apart. "12.5" must
// be refused and not cut to 12, and "-3" must be taken as the value of --size.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeArchiveCommandRefusal,
    ::testing::Values(CommandRefusal{"SizeZero", "0", "Размер архива"},
                      CommandRefusal{"SizeAbove65535", "65536", "Размер архива"},
                      CommandRefusal{"SizeNegative", "-3", "Размер архива"},
                      CommandRefusal{"SizeNotANumber", "abc", "Размер архива"},
                      CommandRefusal{"SizeNotWhole", "12.5", "Размер архива"},
                      CommandRefusal{"HoldsAnArchive", "10", "уже есть архив"}),
    [](const ::testing::TestParamInfo<CommandRefusal>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace veltrum

/*
 * Runs a TPosObj against real files in a fresh temporary folder: a number and a date are loaded
 * from pos.dta or one of its two backups, advanced, and saved back with rotation. The fixture
 * writes and reads the files directly through Tpos and the record functions, so a result is judged
 * by the bytes on disk and not only by what the object reports. Giving the object a new folder is
 * what triggers a load, so files have to be in place before SetPath. Save failures are provoked
 * with real limits, permissions and folders in the way, which are set up after the starting files
 * are written.
 */
#include "archive/pos_obj.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

class PosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_pos_");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Encodes through Tpos and not through TPosObj, so loading is tested apart from Save. The
  // default date is a valid one. A failed ASSERT leaves only this helper: the calling test is
  // marked as failed but runs on.
  void WritePos(const std::string& name, std::int32_t num, std::uint16_t day = 15, std::uint16_t month = 6,
                std::uint16_t year = 2021) {
    Tpos p;
    p.DEN_p = day;
    p.MES_p = month;
    p.GOD_p = year;
    p.Posnom = num;
    std::vector<std::uint8_t> b(Tpos::kSize);
    p.Encode(b.data());
    ASSERT_EQ(RewriteFile(dir_ / name, b), status::kOk);
  }
  // Four bytes are fewer than the 10 of a record, so the file exists but cannot be read as one.
  // That is a different case from a missing file, which Load does not report as an error.
  void WriteShort(const std::string& name) { std::ofstream(dir_ / name, std::ios::binary) << std::string(4, '\1'); }
  // The number held by a pos file, or nothing when it is missing or unreadable.
  std::optional<std::int32_t> NumIn(const std::string& name) const {
    std::vector<std::uint8_t> b(Tpos::kSize);
    if (ReadRecord(dir_ / name, 0, b) != status::kOk) return std::nullopt;
    return Tpos::Decode(b.data()).Posnom;
  }
  // Looks at the name itself and not at what a link points to, so a dangling link left as pos.tmp
  // still counts as present.
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(dir_ / name)); }

  fs::path dir_;
};

// ---- Numbering.

struct IncCase {
  std::int32_t maxNum, num, expected;
};

class IncLastNum : public ::testing::TestWithParam<IncCase> {};

TEST_P(IncLastNum, AdvancesAndWrapsFromTheArchiveSizeTo1) {
  TPosObj p;
  p.SetMaxNum(GetParam().maxNum);
  p.SetNum(GetParam().num);
  p.IncLastNum();
  EXPECT_EQ(p.Num(), GetParam().expected);
  EXPECT_FALSE(p.Saved());
}

// The archive size is itself a usable number: with size 100, 99 goes to 100 and 100 goes to 1.
// Above the size there is no remainder, so 5000 of 1000 gives 1, and -5 gives 1 and not -4. The
// INT_MAX row needs the limit checked before adding, because INT_MAX + 1 overflows.
INSTANTIATE_TEST_SUITE_P(Cases, IncLastNum,
                         ::testing::Values(IncCase{100, 100, 1}, IncCase{100, 99, 100}, IncCase{100, -5, 1},
                                           IncCase{100, 0, 1}, IncCase{0, 0, 1}, IncCase{0, 57, 1},
                                           IncCase{1000, 5000, 1}, IncCase{65535, 65534, 65535},
                                           IncCase{INT_MAX, INT_MAX, 1}));

TEST(PosDate, InvalidStoredDateReadsAsTodayAndIncLastNumKeepsAValidOne) {
  struct Case {
    std::uint16_t day, month, year;
    bool valid;
  };
  // 31 February has a day and a month that are each in range but do not fit together. The two 29
  // February rows differ only in the leap year.
  for (const Case& c : {Case{31, 2, 2021, false}, Case{0, 0, 0, false}, Case{29, 2, 2023, false},
                        Case{29, 2, 2024, true}, Case{1, 1, 1999, true}}) {
    TPosObj p;
    p.SetDay(c.day);
    p.SetMonth(c.month);
    p.SetYear(c.year);
    const TDateTime expected = c.valid ? EncodeDate(c.year, c.month, c.day) : Today();
    EXPECT_EQ(p.Date(), expected) << c.day << "." << c.month << "." << c.year;
    // The increment also settles the date: afterwards the three parts hold what Date() gave, so
    // 31.2.2021 is replaced by today while 29.2.2024 stays.
    p.IncLastNum();
    int y = 0, m = 0, d = 0;
    DecodeDate(expected, y, m, d);
    EXPECT_EQ(p.Year(), y);
    EXPECT_EQ(p.Month(), m);
    EXPECT_EQ(p.Day(), d);
  }
}

TEST_F(PosFiles, ChangingAValueClearsSavedAndSettingTheSameValueDoesNot) {
  TPosObj p;
  p.SetPath(dir_.string());
  p.SetNum(7);
  ASSERT_EQ(p.Save(), status::kOk);
  ASSERT_TRUE(p.Saved());
  // Storing a value equal to the held one must not count as a change, or an unchanged record would
  // look as if it needed saving.
  p.SetNum(7);
  p.SetDay(p.Day());
  p.SetMonth(p.Month());
  p.SetYear(p.Year());
  EXPECT_TRUE(p.Saved());
  p.SetMaxNum(3);  // no other effect
  EXPECT_TRUE(p.Saved());
  p.SetNum(8);
  EXPECT_FALSE(p.Saved());
  // The unary plus turns each lambda into a plain function pointer. Without it the three have
  // different types and the braced list has no common element type.
  for (auto change : {+[](TPosObj& o) { o.SetDay(2); }, +[](TPosObj& o) { o.SetMonth(2); },
                      +[](TPosObj& o) { o.SetYear(2002); }}) {
    // Saving at the start of each round sets Saved() back to true, so each setter is judged alone.
    ASSERT_EQ(p.Save(), status::kOk);
    change(p);
    EXPECT_FALSE(p.Saved());
  }
}

// ---- Loading with fall-back to the backups.

enum class FileState { kAbsent, kShort, kNumber };
struct PosFile {
  FileState state;
  std::int32_t num = 0;
};
// The result and the load state are separate answers. Files that are just missing leave the result
// at kOk, while a short pos.dta gives kReadError even when a backup then supplies the number.
struct LoadCase {
  const char* name;
  PosFile pos, pos1, pos2;
  TLoadState loaded;
  std::int32_t num;  ///< the number afterwards; 42 = the value held before the load
  int result;
};

class PosLoad : public PosFiles, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PosLoad, FallsBackFromPosToPos1ToPos2) {
  const LoadCase& c = GetParam();
  const std::pair<const char*, PosFile> layout[] = {{"pos.dta", c.pos}, {"pos_1.dta", c.pos1}, {"pos_2.dta", c.pos2}};
  for (const auto& [name, f] : layout) {
    if (f.state == FileState::kShort) WriteShort(name);
    if (f.state == FileState::kNumber) WritePos(name, f.num);
  }
  TPosObj p;
  // Set before the path, so that a load which finds nothing readable can be seen to leave the held
  // number alone.
  p.SetNum(42);
  p.SetPath(dir_.string());  // a new folder loads
  EXPECT_EQ(p.Loaded(), c.loaded);
  EXPECT_EQ(p.Num(), c.num);
  // SetPath has already loaded once. The second pass over the same files gives the status and must
  // end in the same state.
  EXPECT_EQ(p.Load(), c.result);
  EXPECT_EQ(p.Loaded(), c.loaded);
}

constexpr PosFile kAbsent{FileState::kAbsent};
constexpr PosFile kShort{FileState::kShort};
constexpr PosFile Num(std::int32_t n) { return {FileState::kNumber, n}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PosLoad,
    ::testing::Values(LoadCase{"AllPresent", Num(30), Num(20), Num(10), lsLoaded, 30, status::kOk},
                      LoadCase{"NoFileAtAll", kAbsent, kAbsent, kAbsent, lsNotLoaded, 42, status::kOk},
                      LoadCase{"MainTooShort", kShort, Num(20), Num(10), lsOldLoaded, 20, status::kReadError},
                      LoadCase{"MainMissing", kAbsent, Num(20), Num(10), lsOldLoaded, 20, status::kOk},
                      LoadCase{"FirstBackupMissing", kShort, kAbsent, Num(10), lsOldLoaded, 10, status::kReadError},
                      LoadCase{"OnlySecondBackup", kAbsent, kAbsent, Num(10), lsOldLoaded, 10, status::kOk},
                      LoadCase{"AllCorrupt", kShort, kShort, kShort, lsNotLoaded, 42, status::kReadError},
                      LoadCase{"NumberAboveTheArchiveIsTakenUnchanged", Num(5000), kAbsent, kAbsent, lsLoaded, 5000,
                               status::kOk}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

TEST_F(PosFiles, NamesAreFoundWithoutRegardToCase) {
  WritePos("POS.DTA", 12);
  WritePos("Pos_1.Dta", 11);
  TPosObj p;
  p.SetPath(dir_.string());
  EXPECT_EQ(p.Loaded(), lsLoaded);
  EXPECT_EQ(p.Num(), 12);
  p.SetNum(13);
  ASSERT_EQ(p.Save(), status::kOk);
  // On a case-sensitive file system these lookups are exact, so the save must have left lower-case
  // names: 13 is new, 12 moved from pos to pos_1 and 11 from pos_1 to pos_2.
  EXPECT_EQ(NumIn("pos.dta"), 13);
  EXPECT_EQ(NumIn("pos_1.dta"), 12);
  EXPECT_EQ(NumIn("pos_2.dta"), 11);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // no second spelling left
}

TEST_F(PosFiles, SettingTheSameFolderDoesNotReload) {
  WritePos("pos.dta", 5);
  TPosObj p;
  p.SetPath(dir_.string());
  ASSERT_EQ(p.Num(), 5);
  WritePos("pos.dta", 6);
  // The file now holds 6, but an equal folder is no new folder, so 5 stays in memory. Picking up
  // the change would take a call of Load().
  p.SetPath(dir_.string());
  EXPECT_EQ(p.Num(), 5);
  EXPECT_EQ(p.Path(), dir_.string());
}

TEST_F(PosFiles, NumberLoadedAboveTheArchiveSizeWrapsAtTheNextIncrement) {
  WritePos("pos.dta", 5000);
  TPosObj p;
  p.SetPath(dir_.string());
  p.SetMaxNum(1000);
  p.IncLastNum();
  EXPECT_EQ(p.Num(), 1);
}

// ---- Saving: verified, rotated.

TEST_F(PosFiles, SavesRotateTheBackupsAndLeaveNoTemporaryFile) {
  TPosObj p;
  p.SetPath(dir_.string());
  ASSERT_EQ(p.Loaded(), lsNotLoaded);
  // After the third save the files hold 3, 2 and 1; the fourth drops 1. The first save has no
  // predecessor, so no backup may appear.
  for (std::int32_t n : {1, 2, 3, 4}) {
    p.SetNum(n);
    ASSERT_EQ(p.Save(), status::kOk) << n;
    EXPECT_TRUE(p.Saved());
    EXPECT_EQ(p.Loaded(), lsLoaded);
    EXPECT_FALSE(Exists("pos.tmp"));
    EXPECT_EQ(NumIn("pos.dta"), n);
    EXPECT_EQ(NumIn("pos_1.dta"), n > 1 ? std::optional<std::int32_t>(n - 1) : std::nullopt);
    EXPECT_EQ(NumIn("pos_2.dta"), n > 2 ? std::optional<std::int32_t>(n - 2) : std::nullopt);
  }
  // The whole record is written: date and number read back by a new object.
  p.SetDay(9);
  p.SetMonth(10);
  p.SetYear(2011);
  ASSERT_EQ(p.Save(), status::kOk);
  TPosObj q;
  q.SetPath(dir_.string());
  EXPECT_EQ(q.Record(), p.Record());
}

struct SaveFailure {
  const char* name;
  int result;
  std::optional<std::int32_t> pos, pos1;  ///< numbers in the files afterwards (before: pos 20, pos_1 10)
  TLoadState reloaded;                    ///< what the next load reads: always the previous number 20
  const char* failed;                     ///< the file the failure names
};

class PosSaveFailure : public PosFiles, public ::testing::WithParamInterface<SaveFailure> {};

// Each failure is made by the system itself: a full disk refuses the write, a temporary file made
// write-only does not read back, a folder in the way stops a rename, a last-number file made read-only
// (as the user may make one) is refused as a read-only record file is, and neither replaced nor given
// another mode.
TEST_P(PosSaveFailure, ReportsItsStatusAndKeepsALoadableNumber) {
  const SaveFailure& c = GetParam();
  WritePos("pos.dta", 20);
  WritePos("pos_1.dta", 10);
  const std::string name = c.name;
  std::optional<testing::FileSizeLimit> fullDisk;
  // Leaves room for 5 of the 10 bytes. The limit starts after both files were written, so it meets
  // only the save.
  if (name == "WriteFails") fullDisk.emplace(Tpos::kSize / 2);
  // Permission bits do not hold back a privileged process such as root, so the read-only cases
  // need this guard until the test ends.
  const testing::WithoutFileOverride asUser;
  // A file created with mode 0666 under umask 0444 gets 0222: it can be written but not opened for
  // reading. The mask belongs to the whole process, so the old one is kept and put back after the
  // save.
  const mode_t umaskBefore = ::umask(name == "ReadBackFails" ? 0444 : 022);
  if (name == "BackupIsAFolder") {
    fs::remove(dir_ / "pos_1.dta");
    // The inner folder keeps pos_1.dta from being empty, so a plain remove cannot clear it out of
    // the way.
    fs::create_directories(dir_ / "pos_1.dta" / "x");
  }
  // Another spelling of pos.dta, a folder: pos.dta itself is found first, but the final rename meets the folder.
  if (name == "TempCannotMove") fs::create_directories(dir_ / "POS.DTA" / "x");
  const fs::path readOnly = dir_ / (name == "MainReadOnly" ? "pos.dta" : "pos_1.dta");
  const bool makeReadOnly = name == "MainReadOnly" || name == "BackupReadOnly";
  if (makeReadOnly) fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TPosObj p;
  p.SetPath(dir_.string());
  ASSERT_EQ(p.Loaded(), lsLoaded);
  p.SetNum(21);
  EXPECT_EQ(p.Save(), c.result);
  EXPECT_EQ(p.FailedFile(), c.failed);
  ::umask(umaskBefore);
  fullDisk.reset();
  EXPECT_FALSE(p.Saved());
  EXPECT_FALSE(Exists("pos.tmp"));  // a failed save leaves no temporary file
  EXPECT_EQ(NumIn("pos.dta"), c.pos);
  EXPECT_EQ(NumIn("pos_1.dta"), c.pos1);
  if (makeReadOnly) {
    EXPECT_EQ(fs::status(readOnly).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_write);
  }

  // Does nothing in the cases that made no such folder. In TempCannotMove it leaves no spelling of
  // pos.dta at all, so the next load has to take 20 from pos_1.dta.
  fs::remove_all(dir_ / "POS.DTA");
  TPosObj next;
  next.SetPath(dir_.string());
  EXPECT_EQ(next.Loaded(), c.reloaded);
  EXPECT_EQ(next.Num(), 20);
}

// Where the save stops before rotating, 20 stays in pos.dta. TempCannotMove fails after the
// rotation: 20 is already in pos_1.dta and pos.dta is gone, hence lsOldLoaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosSaveFailure,
    ::testing::Values(SaveFailure{"WriteFails", status::kWriteError, 20, 10, lsLoaded, "pos.tmp"},
                      SaveFailure{"ReadBackFails", status::kPosVerifyFailed, 20, 10, lsLoaded, "pos.tmp"},
                      SaveFailure{"BackupIsAFolder", status::kAccessDenied, 20, std::nullopt, lsLoaded, "pos_1.dta"},
                      SaveFailure{"TempCannotMove", status::kPosRenameFailed, std::nullopt, 20, lsOldLoaded, "pos.dta"},
                      SaveFailure{"MainReadOnly", status::kAccessDenied, 20, 10, lsLoaded, "pos.dta"},
                      SaveFailure{"BackupReadOnly", status::kAccessDenied, 20, 10, lsLoaded, "pos_1.dta"}),
    [](const ::testing::TestParamInfo<SaveFailure>& p) { return std::string(p.param.name); });

// A link planted as pos.tmp (to a device or to a file outside the folder) is removed, never written
// through: the save goes on as with no pos.tmp, and what the link named stays as it was.
TEST_F(PosFiles, LinkPlantedAsTheTemporaryFileIsNotFollowed) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  // Following the link would show differently for each target: /dev/full refuses the write,
  // /dev/zero takes it but reads back zeros, and the ordinary file would lose its text.
  for (const fs::path& target : {fs::path("/dev/full"), fs::path("/dev/zero"), outside / "victim.dta"}) {
    SCOPED_TRACE(target.string());
    WritePos("pos.dta", 20);
    std::ofstream(outside / "victim.dta", std::ios::binary) << "keep";
    // create_symlink fails on a name that exists, so anything left from the round before has to go
    // first.
    fs::remove(dir_ / "pos.tmp");
    fs::create_symlink(target, dir_ / "pos.tmp");
    TPosObj p;
    p.SetPath(dir_.string());
    p.SetNum(21);
    EXPECT_EQ(p.Save(), status::kOk);
    EXPECT_EQ(NumIn("pos.dta"), 21);
    EXPECT_EQ(NumIn("pos_1.dta"), 20);
    EXPECT_FALSE(Exists("pos.tmp"));
    std::ifstream in(outside / "victim.dta", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  }
}

TEST_F(PosFiles, MissingFolderFailsToSaveWithItsIOStatus) {
  TPosObj p;
  p.SetPath((dir_ / "none").string());
  p.SetNum(3);
  // Save does not create the folder. It passes on the status of the file operation, and the object
  // stays not loaded, unlike after a successful save.
  EXPECT_EQ(p.Save(), status::kFileNotFound);
  EXPECT_FALSE(p.Saved());
  EXPECT_EQ(p.Loaded(), lsNotLoaded);
}

}  // namespace
}  // namespace veltrum

#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/file_backup.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "tests/archive/file_faults.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_rf_");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void WriteBytes(const std::string& name, std::size_t n, std::uint8_t v) {
    std::ofstream(dir_ / name, std::ios::binary) << std::string(n, static_cast<char>(v));
  }
  std::filesystem::path dir_;
};

TEST_F(RecordFileTest, MissingFileGivesFileNotFoundAndTouchesNothing) {
  std::uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(ReadRecord(dir_ / "none.dta", 0, buf), status::kFileNotFound);
  EXPECT_EQ(buf[0], 9);
  std::int64_t n = 5;
  EXPECT_EQ(RecordCount(dir_ / "none.dta", 4, n), status::kFileNotFound);
  EXPECT_EQ(n, 0);
  const std::uint8_t rec[4] = {1, 2, 3, 4};
  EXPECT_EQ(WriteRecord(dir_ / "none.dta", 0, rec), status::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.dta"));
}

TEST_F(RecordFileTest, ShortFileFailsToReadTheMissingRecordAndCountsWholeRecords) {
  WriteBytes("a.dta", 1000, 7);
  std::int64_t n = 0;
  EXPECT_EQ(RecordCount(dir_ / "a.dta", 142, n), 0);
  EXPECT_EQ(n, 7);
  std::uint8_t buf[142] = {};
  EXPECT_EQ(ReadRecord(dir_ / "a.dta", 6, buf), 0);
  EXPECT_EQ(buf[141], 7);
  buf[0] = 0;
  EXPECT_EQ(ReadRecord(dir_ / "a.dta", 7, buf), status::kReadError);
  EXPECT_EQ(buf[0], 0);  // unchanged
}

// A region of a file is cut where the file ends, or refused there, as the caller says; it is never read
// through a link, nor from a FIFO (which would wait for a writer) or a folder.
TEST_F(RecordFileTest, RegionIsCutWhereTheFileEndsOrRefusedAsAsked) {
  WriteBytes("r.dta", 10, 7);
  const struct {
    std::int64_t offset;
    std::size_t size;
    ShortRead shortRead;
    int status;
    std::size_t got;
  } kCases[] = {
      {2, 5, ShortRead::kFileEnds, 0, 5},  {2, 5, ShortRead::kFailure, 0, 5},
      {6, 8, ShortRead::kFileEnds, 0, 4},  {6, 8, ShortRead::kFailure, status::kReadError, 4},
      {10, 4, ShortRead::kFileEnds, 0, 0}, {20, 4, ShortRead::kFailure, status::kReadError, 0},
      {3, 0, ShortRead::kFailure, 0, 0},
  };
  for (const auto& c : kCases) {
    std::vector<std::uint8_t> out(3, 1);
    std::int64_t size = -1;
    EXPECT_EQ(ReadRegion(dir_ / "r.dta", c.offset, c.size, c.shortRead, out, &size), c.status) << c.offset << "+" << c.size;
    EXPECT_EQ(out, std::vector<std::uint8_t>(c.got, 7)) << c.offset << "+" << c.size;
    EXPECT_EQ(size, 10);
  }
  std::filesystem::create_symlink(dir_ / "r.dta", dir_ / "link.dta");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.dta").c_str(), 0644), 0);
  std::filesystem::create_directory(dir_ / "folder.dta");
  for (const char* name : {"link.dta", "fifo.dta", "folder.dta"}) {
    std::vector<std::uint8_t> out;
    EXPECT_NE(ReadRegion(dir_ / name, 0, 4, ShortRead::kFileEnds, out), 0) << name;
    EXPECT_TRUE(out.empty()) << name;
  }
}

TEST_F(RecordFileTest, WriteRecordAtIndexAndReadItBack) {
  ASSERT_EQ(CreateZeroFilled(dir_ / "b.dta", 10, 3), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "b.dta"), 30u);
  const std::uint8_t rec[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(WriteRecord(dir_ / "b.dta", 2, rec), 0);
  std::uint8_t back[10] = {};
  ASSERT_EQ(ReadRecord(dir_ / "b.dta", 2, back), 0);
  EXPECT_EQ(back[9], 10);
  ASSERT_EQ(ReadRecord(dir_ / "b.dta", 1, back), 0);
  EXPECT_EQ(back[9], 0);
}

TEST_F(RecordFileTest, AtomicRewriteReplacesTheFileAndFailsCleanly) {
  WriteBytes("d7.dta", 3, 'x');
  const std::uint8_t text[] = {'n', 'e', 'w'};
  ASSERT_EQ(WriteWholeFileAtomic(dir_ / "d7.dta", text), 0);
  std::vector<std::uint8_t> back;
  ASSERT_EQ(ReadWholeFile(dir_ / "d7.dta", back), 0);
  EXPECT_EQ(std::string(back.begin(), back.end()), "new");
  // A folder that does not exist: the write fails and reports it.
  EXPECT_NE(WriteWholeFileAtomic(dir_ / "no" / "d8.dta", text), 0);
}

// The names of the folder's entries, links as links.
std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string Text(const std::filesystem::path& file) {
  std::vector<std::uint8_t> b;
  return ReadWholeFile(file, b) == 0 ? std::string(b.begin(), b.end()) : "<none>";
}

// A link planted where a temporary file used to be made ("<target>.tmp~"), to a file outside the folder
// and to a name that does not exist yet: every whole-file writer makes its temporary file new, so neither
// is written through, and the target gets its content.
TEST_F(RecordFileTest, TemporaryFilesNeverFollowALinkPlantedUnderTheirName) {
  namespace fs = std::filesystem;
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  const fs::path data = dir_ / "data";
  const std::uint8_t text[] = {'n', 'e', 'w'};
  struct Writer {
    const char* name;
    std::function<int(const fs::path&)> write;
    std::string expected;
  };
  const Writer writers[] = {
      {"WriteWholeFileAtomic", [&](const fs::path& f) { return WriteWholeFileAtomic(f, text); }, "new"},
      {"CreateRecordFileAtomic",
       [](const fs::path& f) {
         return CreateRecordFileAtomic(f, 2, 2, [](std::int64_t i, std::span<std::uint8_t> r) { r[0] = static_cast<std::uint8_t>('a' + i); });
       },
       std::string("a\0b\0", 4)},
  };
  for (const Writer& w : writers) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (dangling ? ", dangling link" : ", link to a file"));
      fs::remove_all(data);
      fs::create_directories(data);
      WriteBytes("outside/victim.dta", 4, 'k');
      fs::remove(outside / "new.dta");
      const fs::path target = data / "d7.dta";
      fs::create_symlink(dangling ? outside / "new.dta" : outside / "victim.dta", data / "d7.dta.tmp~");
      ASSERT_EQ(w.write(target), 0);
      EXPECT_EQ(Text(target), w.expected);
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(Text(outside / "victim.dta"), "kkkk");
      EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "new.dta")));
      EXPECT_EQ(Entries(data), (std::set<std::string>{"d7.dta", "d7.dta.tmp~"}));  // nothing of its own left
    }
  }
}

// The conclusion file's writer makes its file anew under the name: a link planted there (to a file
// outside, or naming nothing) is replaced by the file written, and what it pointed to stays as it was
// (once the analysis emptied and wrote the file outside the folder). A folder in its place is told.
TEST_F(RecordFileTest, TextFileReplacesALinkUnderItsNameAndNeverWritesThroughIt) {
  namespace fs = std::filesystem;
  const fs::path outside = dir_ / "outside";
  const fs::path data = dir_ / "data";
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    fs::remove_all(outside);
    fs::remove_all(data);
    fs::create_directories(outside);
    fs::create_directories(data);
    WriteBytes("outside/victim.txt", 4, 'k');
    const fs::path target = data / "t_zakl.txt";
    fs::create_symlink(dangling ? outside / "new.txt" : outside / "victim.txt", target);
    TextFile f;
    f.Assign(target);
    f.Rewrite();
    f.WriteLine("1");
    f.Close();
    EXPECT_EQ(f.IOResult(), 0);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Text(target), "1\r\n");
    EXPECT_EQ(Text(outside / "victim.txt"), "kkkk");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "new.txt")));
    EXPECT_EQ(Entries(data), (std::set<std::string>{"t_zakl.txt"}));
  }
  fs::remove_all(data);
  fs::create_directories(data / "t_zakl.txt");
  TextFile f;
  f.Assign(data / "t_zakl.txt");
  f.Rewrite();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.IOResult(), status::kAccessDenied);
  EXPECT_TRUE(fs::is_directory(data / "t_zakl.txt"));
  EXPECT_EQ(Entries(data), (std::set<std::string>{"t_zakl.txt"}));
}

// The temporary file is removed when its write fails (a full disk) or it is never committed; the target
// keeps its content; a committed one takes the mode a new file gets (not the 0600 of mkstemp).
TEST_F(RecordFileTest, TemporaryFileIsRemovedWhenNotCommittedAndTakesTheUsualMode) {
  namespace fs = std::filesystem;
  WriteBytes("d7.dta", 3, 'x');
  {
    const testing::FileSizeLimit fullDisk(2);
    const std::uint8_t text[] = {'n', 'e', 'w'};
    EXPECT_NE(WriteWholeFileAtomic(dir_ / "d7.dta", text), 0);
  }
  EXPECT_EQ(Text(dir_ / "d7.dta"), "xxx");
  {
    TTempFile tmp(dir_ / "d7.dta");
    ASSERT_EQ(tmp.Status(), 0);
    EXPECT_EQ(tmp.Path().parent_path(), dir_);
    EXPECT_TRUE(fs::exists(tmp.Path()));
  }
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"d7.dta"}));
  const mode_t before = ::umask(022);
  const std::uint8_t text[] = {'y'};
  ASSERT_EQ(WriteWholeFileAtomic(dir_ / "d7.dta", text), 0);
  ::umask(before);
  EXPECT_EQ(fs::status(dir_ / "d7.dta").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A new file is only ever new: an existing file and a link (even one naming nothing) are left as they are.
TEST_F(RecordFileTest, NewFileIsNeverWrittenOverAFileOrThroughALink) {
  namespace fs = std::filesystem;
  const std::uint8_t text[] = {'p', 'n', 'g'};
  WriteBytes("old.png", 3, 'o');
  fs::create_symlink(dir_ / "old.png", dir_ / "link.png");
  fs::create_symlink(dir_ / "nowhere.png", dir_ / "dangling.png");
  EXPECT_NE(WriteNewFile(dir_ / "old.png", text), 0);
  EXPECT_NE(WriteNewFile(dir_ / "link.png", text), 0);
  EXPECT_NE(WriteNewFile(dir_ / "dangling.png", text), 0);
  EXPECT_EQ(Text(dir_ / "old.png"), "ooo");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "nowhere.png")));
  ASSERT_EQ(WriteNewFile(dir_ / "new.png", text), 0);
  EXPECT_EQ(Text(dir_ / "new.png"), "png");
}

// A save of several files puts them back when it fails; a file that cannot be put back is told, and the
// others are put back still.
TEST_F(RecordFileTest, ABackupThatCannotPutAFileBackSaysWhich) {
  WriteBytes("a.nsi", 4, 1);
  WriteBytes("b.nsi", 4, 2);
  FileBackup backup;
  ASSERT_EQ(backup.Add(dir_ / "a.nsi"), 0);
  ASSERT_EQ(backup.Add(dir_ / "b.nsi"), 0);
  ASSERT_EQ(backup.Add(dir_ / "new.nsi"), 0);
  WriteBytes("b.nsi", 4, 9);
  WriteBytes("new.nsi", 4, 9);
  std::filesystem::remove(dir_ / "a.nsi");
  std::filesystem::create_directories(dir_ / "a.nsi" / "x");  // nothing can be renamed over it
  std::filesystem::path failed;
  EXPECT_NE(backup.Restore(&failed), 0);
  EXPECT_EQ(failed, dir_ / "a.nsi");
  std::vector<std::uint8_t> b;
  ASSERT_EQ(ReadWholeFile(dir_ / "b.nsi", b), 0);
  EXPECT_EQ(b, std::vector<std::uint8_t>(4, 2));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.nsi"));
  std::filesystem::remove_all(dir_ / "a.nsi");
  WriteBytes("a.nsi", 4, 7);
  EXPECT_EQ(backup.Restore(), 0);
}

}  // namespace
}  // namespace veltrum

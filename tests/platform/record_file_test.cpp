#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/status.h"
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

}  // namespace
}  // namespace veltrum

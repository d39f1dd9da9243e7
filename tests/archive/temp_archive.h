#pragma once
// A fresh archive in a temporary folder, made by the same maker as `veltrum-tool make-archive`,
// removed with the fixture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_maker.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::testing {

class TempArchive {
 public:
  explicit TempArchive(int size) {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_h2_");
    std::string error;
    const int s = MakeArchive(dir_, size, error);
    EXPECT_EQ(s, kMakeArchiveOk) << error;
  }
  ~TempArchive() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempArchive(const TempArchive&) = delete;
  TempArchive& operator=(const TempArchive&) = delete;

  std::string Dir() const { return dir_.string(); }
  std::filesystem::path File(std::string_view name) const { return ResolveInFolder(dir_, name); }
  std::vector<std::uint8_t> Bytes(std::string_view name) const {
    std::vector<std::uint8_t> b;
    ReadWholeFile(File(name), b);
    return b;
  }
  /// Writes record n (1-based) of a record file with the record's own encoder.
  template <typename Rec>
  void Put(std::string_view name, int n, const Rec& r) const {
    std::array<std::uint8_t, Rec::kSize> b{};
    r.Encode(b.data());
    ASSERT_EQ(WriteRecord(File(name), n - 1, b), 0);
  }
  template <typename Rec>
  Rec Get(std::string_view name, int n) const {
    std::array<std::uint8_t, Rec::kSize> b{};
    EXPECT_EQ(ReadRecord(File(name), n - 1, b), 0);
    return Rec::Decode(b.data());
  }
  /// Cuts a file to its first `records` records of recordSize bytes.
  void Truncate(std::string_view name, std::size_t recordSize, int records) const {
    std::filesystem::resize_file(File(name), recordSize * static_cast<std::size_t>(records));
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace veltrum::testing

#pragma once
// Archive folders of the workstation tests: a temporary root removed with the fixture, archives made by
// the same maker as `veltrum-tool make-archive`, examinations told apart by a marker byte in every record
// of every file, and a byte-for-byte picture of a folder to show that nothing changed.
#include <QtTest>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_maker.h"
#include "archive/pos_obj.h"
#include "archive/records.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::ui::testing {

namespace fs = std::filesystem;

class TempRoot {
 public:
  TempRoot() {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_ws_");
  }
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

/// The per-examination files of an archive with their record sizes.
struct ArchiveFileSize {
  std::string_view name;
  std::size_t size;
};
inline const std::vector<ArchiveFileSize>& ArchiveFiles() {
  static const std::vector<ArchiveFileSize> f = {
      {files::kDan, Ishod::kSize},   {files::kDan2, ishod_d::kSize}, {files::kKat, katal::kSize},
      {files::kOtv, Otved::kSize},   {files::kEkg2, kTarr3Size},     {files::kEkgd, kTarrdSize},
      {files::kEkgp, kTarrpSize},    {files::kDgnCodes, Zaklu::kSize}};
  return f;
}

/// prefix + n + suffix, built in steps (GCC 12 warns falsely about a literal + std::string).
inline std::string Numbered(const char* prefix, int n, const char* suffix = "") {
  std::string s(prefix);
  s += std::to_string(n);
  s += suffix;
  return s;
}

inline bool MakeTestArchive(const fs::path& dir, int size) {
  std::string error;
  return MakeArchive(dir, size, error) == kMakeArchiveOk;
}

/// Every record of examination n (1-based) in every file of the folder holds `marker`.
inline void MarkExamination(const fs::path& dir, int n, std::uint8_t marker) {
  for (const ArchiveFileSize& f : ArchiveFiles()) {
    if (!FileExistsInFolder(dir, f.name)) continue;
    const std::vector<std::uint8_t> rec(f.size, marker);
    QCOMPARE(WriteRecord(ResolveInFolder(dir, f.name), n - 1, rec), 0);
  }
}

/// The marker of examination n in file `name`: the record's byte when all its bytes are that one, else -1.
/// In dan2.dta the two words of a new examination's mark (123..126), which every store or copy of an
/// examination gives anew, are not looked at.
inline int MarkerOf(const fs::path& dir, std::string_view name, int n) {
  for (const ArchiveFileSize& f : ArchiveFiles()) {
    if (f.name != name) continue;
    std::vector<std::uint8_t> rec(f.size);
    if (ReadRecord(ResolveInFolder(dir, f.name), n - 1, rec) != 0) return -2;
    for (std::size_t i = 0; i < rec.size(); ++i) {
      const bool mark = f.name == files::kDan2 && i >= 123 && i < 127;
      if (!mark && rec[i] != rec[0]) return -1;
    }
    return rec[0];
  }
  return -3;
}

inline void WriteText(const fs::path& file, const std::string& text) {
  QCOMPARE(RewriteFile(file, std::vector<std::uint8_t>(text.begin(), text.end())), 0);
}

inline std::string ReadText(const fs::path& file) {
  std::vector<std::uint8_t> b;
  if (ReadWholeFile(file, b) != 0) return "<missing>";
  return std::string(b.begin(), b.end());
}

inline void SetLastNumber(const fs::path& dir, int n) {
  TPosObj pos;
  pos.SetPath(dir.string());
  pos.Load();
  pos.SetNum(n);
  QCOMPARE(pos.Save(), 0);
}

inline int LastNumber(const fs::path& dir) {
  TPosObj pos;
  pos.SetPath(dir.string());
  pos.Load();
  return pos.Num();
}

/// Every file of a folder (not below it) with its bytes.
inline std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().filename() != "veltrum.lck") files[e.path().filename().string()] = ReadText(e.path());
  return files;
}

/// A modification time well in the past, to see that a copy keeps it.
inline fs::file_time_type OldTime() { return fs::file_time_type::clock::now() - std::chrono::hours(24 * 400); }

}  // namespace veltrum::ui::testing
